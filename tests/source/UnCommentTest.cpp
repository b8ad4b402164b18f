/*
 * Tests the scan that replaces each comment of a Pascal unit with a numbered marker such as {#1}
 * and writes the removed texts, in order, into a commenting module. Each case goes through
 * test::Uncomment, or through a TSourceClass with TByteStreams, and is checked against the
 * expected stripped text and a module built by ModuleText. Case tables cover the default reading
 * and the fpc nesting and line-keeping options, with code padded in front to move every case
 * across the scan's blocks. Separate tests cover refusals, file names, numbering that goes on
 * across calls on one object, and memory given back during the scan.
 */
#include <gtest/gtest.h>

#include "SourceTestUtil.h"

namespace scrivlock::source {
namespace {

using test::ModuleText;
using test::Uncomment;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Each record's last field is the byte length of the text below it: " main " is 6, " none\r\n" is
// 7 because a line comment takes its CR LF, and " x " is 3. The end record Fin has length 0 and an
// empty text.
TEST(UnCommentTest, WorkedExample) {
  const auto r =
      Uncomment("unit Unit1;{ main }\r\ninterface\r\n// none\r\nimplementation\r\n(* x *)end.");
  ASSERT_TRUE(r.ok);
  // The line comment's marker took its line break, so {#2} runs straight into "implementation".
  // The end marker {#4} is added after the last byte of the unit.
  EXPECT_EQ(r.stripped, "unit Unit1;{#1}\r\ninterface\r\n{#2}implementation\r\n{#3}end.{#4}");
  // R+ and R- cannot both hold, so a compiler skips everything between the nested $ifopt lines.
  // The {NOTUNCOMMENTABLE} line makes the scan refuse the module itself, as the refusal test below
  // shows.
  EXPECT_EQ(r.module,
            "Unit Unit2;\r\n"
            "interface\r\n"
            "{$ifopt R+}\r\n"
            "{$ifopt R-}\r\n"
            "Commenting File: [Unit1.pas]\r\n"
            "{NOTUNCOMMENTABLE}\r\n"
            "(*00000001,Keys  ,00000006*)\r\n"
            "' main '\r\n"
            "(*00000002,Bars  ,00000007*)\r\n"
            "' none\r\n"
            "'\r\n"
            "(*00000003,Pars  ,00000003*)\r\n"
            "' x '\r\n"
            "(*00000004,Fin   ,00000000*)\r\n"
            "''\r\n"
            "{$endif}\r\n"
            "{$endif}\r\n"
            "implementation\r\n"
            "end.");
}

// One case run with default options, expected to yield exactly these entries in this order.
struct ScanCase {
  const char* name;
  std::string text;
  // The test appends the end marker itself, numbered one past the entry count.
  std::string stripped;  // without the end marker
  // Pairs of kind and text: Keys for brace comments, Pars for paren-star comments and Bars for
  // line comments, as the cases show.
  Entries entries;
};

// Default reading: comments do not nest, and a line comment's marker absorbs its line break.
const ScanCase kScans[] = {
    {"no comments", "begin end.", "begin end.", {}},
    {"line comment takes its line break", "a // c\r\nb", "a {#1}b", {{"Bars", " c\r\n"}}},
    {"lone LF ends a line comment", "a//x\nb", "a{#1}b", {{"Bars", "x\n"}}},
    {"lone CR ends one too", "a//x\rb\nc", "a{#1}b\nc", {{"Bars", "x\r"}}},
    {"CR LF goes with it", "a//x\r\nb", "a{#1}b", {{"Bars", "x\r\n"}}},
    {"directive kept", "{$R *.res}x", "{$R *.res}x", {}},
    // A directive's text is the directive's, as the compiler reads it: quotes,
    // "//" and the other kind of opener in it are text.
    {"// in a one-line directive is its text",
     "{$define D := // x}\r\nD c",
     "{$define D := // x}\r\nD c",
     {}},
    {"// in a directive that goes on", "{$I a // b\r\n}c", "{$I a // b\r\n}c", {}},
    {"// after a quote in a directive", "{$I 'a' // b}\r\nc", "{$I 'a' // b}\r\nc", {}},
    {"comments after a one-line directive",
     "{$define D := //} // e\r\nc",
     "{$define D := //} {#1}c",
     {{"Bars", " e\r\n"}}},
    {"(* in a directive", "{$ENDIF (* FPC *)}{x}", "{$ENDIF (* FPC *)}{#1}", {{"Keys", "x"}}},
    {"{ in a paren-star directive", "(*$I { x *){y}", "(*$I { x *){#1}", {{"Keys", "y"}}},
    {"apostrophes in directives",
     "{$warning this isn't done}{$note Won't}{$MESSAGE ERROR x'}s := '{a}';{b}",
     "{$warning this isn't done}{$note Won't}{$MESSAGE ERROR x'}s := '{a}';{#1}",
     {{"Keys", "b"}}},
    {"a directive ends at its first close", "{$I 'x{y}'}z", "{$I 'x{y}'}z", {}},
    {"a marker ending a directive takes the directive with it",
     "{$I a // {#2}}\r\nc",
     "{#1}}\r\nc",
     {{"Keys", "$I a // {#2"}}},
    {"markers in a paren-star directive become entries",
     "(*$I {#4} *)",
     "(*$I {#1} *)",
     {{"Keys", "#4"}}},
    // A literal ends at its line's end, as the compiler ends it.
    {"unpaired quote in left-out code",
     "{$ifdef NEVER} WriteLn('open); {$endif}\r\ns := '{ x }';{y}",
     "{$ifdef NEVER} WriteLn('open); {$endif}\r\ns := '{ x }';{#1}",
     {{"Keys", "y"}}},
    {"literal open at a lone CR", "s := 'a\r{x}", "s := 'a\r{#1}", {{"Keys", "x"}}},
    {"literal open at a lone LF", "s := 'a\n(*x*)", "s := 'a\n{#1}", {{"Pars", "x"}}},
    // Assembler strings in double quotes.
    {"intel string holding an apostrophe",
     "asm cmp dil, \"'\" end; s := '{a}';{b}",
     "asm cmp dil, \"'\" end; s := '{a}';{#1}",
     {{"Keys", "b"}}},
    {"AT&T string", ".ascii \"it's {x}\"{y}", ".ascii \"it's {x}\"{#1}", {{"Keys", "y"}}},
    {"asm string open at its line's end", "db \"a\n{x}", "db \"a\n{#1}", {{"Keys", "x"}}},
    // Control characters.
    {"caret quote",
     "Result := ^'; s := '{a}';{b}",
     "Result := ^'; s := '{a}';{#1}",
     {{"Keys", "b"}}},
    {"caret brace", "c := ^{; {x}", "c := ^{; {#1}", {{"Keys", "x"}}},
    {"caret after a keyword",
     "case c of ^': s := '{a}';{x}",
     "case c of ^': s := '{a}';{#1}",
     {{"Keys", "x"}}},
    {"a pointer's caret",
     "p^{x}q)^{y}a[1]^{z}",
     "p^{#1}q)^{#2}a[1]^{#3}",
     {{"Keys", "x"}, {"Keys", "y"}, {"Keys", "z"}}},
    {"a caret after a comment", "a(*c*)^{x}", "a{#1}^{x}", {{"Pars", "c"}}},
    // Delphi 12 multi-line literals.
    {"multi-line literal",
     "s := '''\r\n  it's { x } (* y *)\r\n  ''';{z}",
     "s := '''\r\n  it's { x } (* y *)\r\n  ''';{#1}",
     {{"Keys", "z"}}},
    {"five quotes",
     "s := '''''\n'''{x}\n''''';{y}",
     "s := '''''\n'''{x}\n''''';{#1}",
     {{"Keys", "y"}}},
    {"no closing line: a plain literal", "s := '''\n{x}", "s := '''\n{#1}", {{"Keys", "x"}}},
    {"an even run is no opener", "s := ''''\n{x}", "s := ''''\n{#1}", {{"Keys", "x"}}},
    {"literal holds comment openers", "s := 'a//b{c(*d';", "s := 'a//b{c(*d';", {}},
    {"doubled quotes", "s := 'it''s {x}';{y}", "s := 'it''s {x}';{#1}", {{"Keys", "y"}}},
    {"literal right after a parenthesis", "f('(*x*)')", "f('(*x*)')", {}},
    {"empty brace comment", "a{}b", "a{#1}b", {{"Keys", ""}}},
    {"extra stars close at the first *)", "(* x **)y", "{#1}y", {{"Pars", " x *"}}},
    {"star of the opener does not close", "(*)x*)", "{#1}", {{"Pars", ")x"}}},
    {"brace holding paren-star", "{ (* x *) }", "{#1}", {{"Keys", " (* x *) "}}},
    {"paren-star holding braces", "(* {x} *)", "{#1}", {{"Pars", " {x} "}}},
    {"comments do not nest", "{a{b}c}", "{#1}c}", {{"Keys", "a{b"}}},
    {"paren-star directive kept", "(*$HPPEMIT 'x'*)y", "(*$HPPEMIT 'x'*)y", {}},
    {"lone ( and / at the end", "a(b/", "a(b/", {}},
    {"line comment on the last line", "a // end", "a {#1}", {{"Bars", " end"}}},
    {"brace left open stays", "a { open", "a { open", {}},
    {"paren-star left open stays, quoted markers become entries",
     "a (* o {#7} {#x} {#3",
     "a (* o {#1} {#x} {#3",
     {{"Keys", "#7"}}},
    {"literal left open", "s := 'abc {x}", "s := 'abc {x}", {}},
    {"zero bytes are plain bytes",
     std::string("a\0{x\0}", 6),
     std::string("a\0{#1}", 6),
     {{"Keys", std::string("x\0", 2)}}},
    {"comment text with quotes and (*", "{it's (*}", "{#1}", {{"Keys", "it's (*"}}},
};

TEST(UnCommentTest, StripsCommentsKeepsCodeLiteralsAndDirectives) {
  // Code in front moves each case across the places where the scan's blocks of
  // 64 bytes begin and end, and into the last bytes it looks at one by one.
  for (size_t pad = 0; pad <= 140; ++pad) {
    const std::string code(pad, 'x');
    for (const ScanCase& c : kScans) {
      const auto r = Uncomment(code + c.text);
      ASSERT_TRUE(r.ok) << c.name;
      // The end marker is the last number handed out: two entries give "{#3}", no entries give
      // "{#1}".
      EXPECT_EQ(r.stripped, code + c.stripped + "{#" + std::to_string(c.entries.size() + 1) + "}")
          << c.name << " after " << pad;
      // Padding changes only the stripped text; the module must be identical whatever the offset
      // of each comment.
      EXPECT_EQ(r.module, ModuleText(c.entries)) << c.name << " after " << pad;
    }
  }
}

// Like ScanCase, but each case names the dialect and the line-keeping setting it is scanned with.
struct OptionCase {
  const char* name;
  TScanOptions options;
  std::string text;
  std::string stripped;  // without the end marker
  Entries entries;
};

// kFpc makes comments of the same kind nest; kKeepLines keeps the Delphi reading but leaves line
// breaks in the stripped text.
constexpr TScanOptions kFpc{dlFpc, false};
constexpr TScanOptions kKeepLines{dlDelphi, true};

// Cases whose result depends on the options, checked again below by restoring each one.
const OptionCase kOptionScans[] = {
    // Nesting as Free Pascal's fpc and objfpc modes read comments.
    {"braces nest", kFpc, "{a{b}c}d", "{#1}d", {{"Keys", "a{b}c"}}},
    {"deeply", kFpc, "{{{x}}}{y}", "{#1}{#2}", {{"Keys", "{{x}}"}, {"Keys", "y"}}},
    {"paren-stars nest", kFpc, "(*a(*b*)c*)d", "{#1}d", {{"Pars", "a(*b*)c"}}},
    {"a (*) inside closes a level", kFpc, "(* a (*) b *)", "{#1} b *)", {{"Pars", " a ("}}},
    {"(**) inside opens and closes", kFpc, "(* (**) *)x", "{#1}x", {{"Pars", " (**) "}}},
    {"other kinds do not nest", kFpc, "{ (* } x", "{#1} x", {{"Keys", " (* "}}},
    {"nor in paren-stars", kFpc, "(* { *) x", "{#1} x", {{"Pars", " { "}}},
    {"line comment text in a nest", kFpc, "{ // { } }\r\nx", "{#1}\r\nx", {{"Keys", " // { } "}}},
    {"directive in a brace nest counts", kFpc, "{ {$I x} }y", "{#1}y", {{"Keys", " {$I x} "}}},
    {"nest left open reads as not nesting", kFpc, "{a{b}c", "{#1}c", {{"Keys", "a{b"}}},
    {"paren nest left open", kFpc, "(*a(*b*)c", "{#1}c", {{"Pars", "a(*b"}}},
    {"literals are no nests", kFpc, "s := '{';{x}", "s := '{';{#1}", {{"Keys", "x"}}},
    // Keeping lines.
    {"line break stays", kKeepLines, "a // c\r\nb", "a {#1}\r\nb", {{"Bars", " c"}}},
    {"LF stays", kKeepLines, "a//c\nb", "a{#1}\nb", {{"Bars", "c"}}},
    {"a lone CR ends it too", kKeepLines, "a//x\rb\nc", "a{#1}\rb\nc", {{"Bars", "x"}}},
    {"empty line comment", kKeepLines, "//\r\n//", "{#1}\r\n{#2}", {{"Bars", ""}, {"Bars", ""}}},
    {"a comment that spans lines leaves its line breaks in its marker",
     kKeepLines,
     "{a\nb}(*c\r\n\r*){d}",
     "{#1\n}{#2\r\n\r}{#3}",
     {{"Keys", "a\nb"}, {"Pars", "c\r\n\r"}, {"Keys", "d"}}},
    {"not nesting", kKeepLines, "{a{\n}b}", "{#1\n}b}", {{"Keys", "a{\n"}}},
    {"a nest with lines kept", {dlFpc, true}, "{a{\n}b}", "{#1\n}", {{"Keys", "a{\n}b"}}},
    {"without keeping lines, a marker holds none", kFpc, "{a\nb}", "{#1}", {{"Keys", "a\nb"}}},
    // Assembler blocks keep their line breaks whatever the setting.
    {"asm block",
     {},
     "asm\n mov ax,bx // a\n nop // b\nend;// c\nx",
     "asm\n mov ax,bx {#1}\n nop {#2}\nend;{#3}x",
     {{"Bars", " a"}, {"Bars", " b"}, {"Bars", " c\n"}}},
    {"letter case and CR LF",
     {},
     "ASM // a\r\nEnd // b\r\n",
     "ASM {#1}\r\nEnd {#2}",
     {{"Bars", " a"}, {"Bars", " b\r\n"}}},
    {"asm in a literal or comment opens none",
     {},
     "s:='asm';{asm}// a\nx",
     "s:='asm';{#1}{#2}x",
     {{"Keys", "asm"}, {"Bars", " a\n"}}},
    {"words that only hold asm",
     {},
     "basm asm1 &asm {$asmmode intel}// a\nx",
     "basm asm1 &asm {$asmmode intel}{#1}x",
     {{"Bars", " a\n"}}},
    {"labels named end do not close",
     {},
     "asm jmp @end // a\n@end: // b\nend",
     "asm jmp @end {#1}\n@end: {#2}\nend",
     {{"Bars", " a"}, {"Bars", " b"}}},
    {"a nest in an asm block",
     kFpc,
     "asm { {x} end } // a\nend",
     "asm {#1} {#2}\nend",
     {{"Keys", " {x} end "}, {"Bars", " a"}}},
};

TEST(UnCommentTest, ReadsCommentsAsTheDialectAndSettingSay) {
  // Steps of 7 still move cases across block edges while running far fewer scans than the default
  // table.
  for (size_t pad = 0; pad <= 140; pad += 7) {
    const std::string code(pad, 'x');
    for (const OptionCase& c : kOptionScans) {
      // The space keeps the padding from joining the case's first word. Without it "asm" would
      // read as "xxxasm", which the case "words that only hold asm" shows opens no block.
      const auto r = Uncomment(code + " " + c.text, "Unit1.pas", "Unit2", c.options);
      ASSERT_TRUE(r.ok) << c.name;
      EXPECT_EQ(r.stripped,
                code + " " + c.stripped + "{#" + std::to_string(c.entries.size() + 1) + "}")
          << c.name << " after " << pad;
      EXPECT_EQ(r.module, ModuleText(c.entries)) << c.name << " after " << pad;
      // Restoring takes no options, so the stripped text and module alone must be enough to give
      // back the exact input, nesting and kept line breaks included.
      const auto back = test::Recomment(r.stripped, r.module);
      EXPECT_TRUE(back.ok) << c.name << ": " << back.stop.Describe();
      EXPECT_EQ(back.restored, code + " " + c.text) << c.name << " after " << pad;
    }
  }
}

// Each literal is 228 bytes and holds a doubled quote, "(*" and "//", so the literal, the runs of
// apostrophes and the open comments all span several 64-byte blocks.
TEST(UnCommentTest, LiteralsAndCommentsLongerThanABlock) {
  // The doubled quote stays inside the literal, so the 70 a's and the closing quote still belong
  // to it.
  const std::string lit = "'" + std::string(150, '{') + "''(*//" + std::string(70, 'a') + "'";
  // The 100 and 130 apostrophes sit inside comments, where they open no literal.
  const std::string text = "x := " + lit + "; { it's " + std::string(100, '\'') + " }" + lit +
                           "// " + std::string(130, '\'') + "\n" + lit + "{c}";
  const auto r = Uncomment(text);
  ASSERT_TRUE(r.ok);
  // All three literals come back untouched; only the three comments become markers.
  EXPECT_EQ(r.stripped, "x := " + lit + "; {#1}" + lit + "{#2}" + lit + "{#3}{#4}");
  EXPECT_EQ(r.module, ModuleText({{"Keys", " it's " + std::string(100, '\'') + " "},
                                  {"Bars", " " + std::string(130, '\'') + "\n"},
                                  {"Keys", "c"}}));
}

// A large unit whose memory goes back as the scan passes it strips exactly as
// one that is kept whole, in each dialect and setting.
TEST(UnCommentTest, GivingTheSourceBackAsItIsPassedChangesNoResult) {
  // In fpc, the first comment never closes: the later ones are answered by
  // the search remembered from it, which must not read memory given back.
  std::string text = "unit Big;\r\n{ never closed\r\n";
  // Each piece mixes nested and plain braces, a literal with a doubled quote, paren-stars, line
  // comments, an asm block and an unclosed brace, so every state of the scan crosses the
  // given-back ranges.
  const std::string piece =
      "{ a { nested } one } x := 'it''s { not }'; (* paren (* in *) *) // line\r\n"
      "asm\r\n  mov eax, 1 // kept\r\nend;\r\n{ open { left }\r\n" +
      std::string(3000, 'c') + "\r\n";
  while (text.size() < (size_t{10} << 20)) text += piece;
  // A comment longer than the steps in which memory goes back.
  std::string braces;
  while (braces.size() < (size_t{9} << 20)) braces += "x{";
  // The comment starts after 10 MiB and is over 9 MiB long, so it covers the 15 MiB offset checked
  // below. Braces inside a paren-star do not nest in either dialect.
  text += "(* " + braces + " *)";
  while (text.size() < (size_t{30} << 20)) text += piece;
  // One unnesting run without kept lines and one nesting run with kept lines.
  for (const TScanOptions options : {TScanOptions{dlDelphi, false}, TScanOptions{dlFpc, true}}) {
    const auto whole = Uncomment(text, "Big.pas", "Unit2", options);
    TSourceClass processor;
    processor.FileName = "Big.pas";
    processor.Options = options;
    // With GiveBackInputs set, the scan releases source memory behind its read position. The
    // result must still match the run on a whole copy.
    processor.GiveBackInputs = true;
    TByteStream source(text), stripped, module;
    ASSERT_TRUE(processor.UnComment(source, stripped, module, "Unit2"));
    EXPECT_TRUE(whole.stripped == stripped.View());
    EXPECT_TRUE(whole.module == module.View());
    // The memory went back: the text's start and the long comment read as zeros now.
    EXPECT_EQ(source.View().substr(size_t{4} << 20, 16), std::string(16, '\0'));
    // The 15 MiB offset lies inside the long comment, so its memory went back while the comment
    // was still open.
    EXPECT_EQ(source.View().substr(size_t{15} << 20, 16), std::string(16, '\0'));
  }
}

// Only .pas and .pp files are scanned, in any letter case, and the extension of the file name
// counts, not of a folder. A unit is refused when an exact {NOTUNCOMMENTABLE} ends within its
// first 1023 bytes: 1005 spaces plus the 18-byte marker end at byte 1023, and one more space moves
// it past. A zero byte before the marker also lets the unit through.
TEST(UnCommentTest, RefusesWrongExtensionsAndMarkedUnits) {
  const std::string pad(1005, ' ');
  struct {
    const char* name;
    std::string file;
    std::string text;
    bool ok;
  } cases[] = {
      {"upper-case extension", "UNIT1.PAS", "{x}", true},
      {"mixed-case extension", "Mixed.Pas", "{x}", true},
      {"Free Pascal's extension", "unit1.pp", "{x}", true},
      {"upper-case .PP", "UNIT1.PP", "{x}", true},
      {"include file", "defines.inc", "{x}", false},
      {"program", "project1.lpr", "{x}", false},
      {"form", "unit1.lfm", "{x}", false},
      {"ppu-like extension", "unit1.ppu", "{x}", false},
      {"no extension", "Unit1", "{x}", false},
      {"dot in the folder only", "/src.pas/Unit1", "{x}", false},
      {"full path is fine", "/home/me/src/Unit1.pas", "{x}", true},
      {"marked", "Unit1.pas", "unit U; {NOTUNCOMMENTABLE}", false},
      {"marker ends at byte 1023", "Unit1.pas", pad + "{NOTUNCOMMENTABLE}", false},
      {"marker past byte 1023", "Unit1.pas", pad + " {NOTUNCOMMENTABLE}", true},
      {"marker after a zero byte", "Unit1.pas", std::string("\0", 1) + "{NOTUNCOMMENTABLE}", true},
      {"marker in other case", "Unit1.pas", "{NotUncommentable}", true},
      {"a commenting module", "Unit2.pas", Uncomment("{x}").module, false},
  };
  // Only the accept-or-refuse outcome is checked here, not the output.
  for (const auto& c : cases) {
    EXPECT_EQ(Uncomment(c.text, c.file).ok, c.ok) << c.name;
  }
}

TEST(UnCommentTest, NamesTheUnitWithoutItsFolder) {
  // Backslash, slash and a drive colon all count as folder separators, so the module names only
  // "Main.pas".
  for (const char* file : {"C:\\src\\Main.pas", "/home/me/Main.pas", "D:Main.pas"}) {
    const auto r = Uncomment("x", file, "Unit7");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.module, ModuleText({}, "Main.pas", "Unit7")) << file;
  }
}

// Scanning starts at the source's current position, so the first four bytes are neither copied nor
// scanned.
TEST(UnCommentTest, ReadsFromThePositionAndGoesOnNumbering) {
  TSourceClass processor;
  processor.FileName = "Unit1.pas";
  TByteStream source("skip{a}{b}"), stripped, module;
  source.Seek(4);
  ASSERT_TRUE(processor.UnComment(source, stripped, module, "Unit2"));
  EXPECT_EQ(stripped.View(), "{#1}{#2}{#3}");
  // Three numbers were handed out: two comments plus the end marker.
  EXPECT_EQ(processor.CommentCount, 3);
  // After a successful scan the object keeps the module's unit name and the file that was scanned.
  EXPECT_EQ(processor.ModuleUnitName, "Unit2");
  EXPECT_EQ(processor.LastUncommented, "Unit1.pas");

  // A second scan with the same object goes on counting: hence a fresh one per command.
  TByteStream again("{c}"), stripped2, module2;
  // The second scan takes up the count at 3, so its comment becomes {#4} and its end marker {#5}.
  ASSERT_TRUE(processor.UnComment(again, stripped2, module2, "Unit3"));
  EXPECT_EQ(stripped2.View(), "{#4}{#5}");
}

// A refused unit leaves the result fields as they were and the source at its starting position.
TEST(UnCommentTest, RefusalKeepsTheFormerResultFields) {
  TSourceClass processor;
  processor.FileName = "Unit1.pas";
  TByteStream source("{NOTUNCOMMENTABLE}"), stripped, module;
  EXPECT_FALSE(processor.UnComment(source, stripped, module, "Unit2"));
  EXPECT_EQ(processor.ModuleUnitName, "");
  EXPECT_EQ(processor.LastUncommented, "");
  // Position 0 shows the refusal happened before anything was consumed from the stream.
  EXPECT_EQ(source.Position(), 0);
}

}  // namespace
}  // namespace scrivlock::source
