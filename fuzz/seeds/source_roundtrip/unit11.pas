unit AsmStrings;
{$mode objfpc}
{$asmmode intel}
interface
function IsQuote(C: Char): Boolean;
implementation
function IsQuote(C: Char): Boolean; assembler; nostackframe;
asm
  cmp dil, "'" // an apostrophe in an assembler string
  sete al      { a real comment }
end;
const
  Text = '{ a literal }'; (* a real comment *)
end.
