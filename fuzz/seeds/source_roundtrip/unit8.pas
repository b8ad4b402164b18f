	unit DirectiveQuotes;
{ Apostrophes in directive texts, and an unpaired quote in left-out code:
  the literals and comments after them read as the compiler reads them. }
{$mode objfpc}
interface
{$warning this isn't finished}
{$note Won't work on big-endian machines}
const
  Braces = '{ not a comment }'; // a real one
  Stars = '(* nor this *)'; (* a real one *)
{$ifdef NEVER_DEFINED}
  Broken = 'unterminated;
{$endif}
  Slashes = '// nor this'; { a real one }
function Twice(X: Integer): Integer;
implementation
function Twice(X: Integer): Integer;
begin
  Result := X * 2; // doubled
  Assert(Length(Braces) = 17, Braces); { the line number goes into the object }
end;
end.
