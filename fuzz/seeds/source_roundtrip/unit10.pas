
unit Carets;
{$mode objfpc}
interface
const
  Quote = ^'; { a control character: the quote is no literal's }
  Brace = ^{; (* nor is the brace a comment's *)
  Text = '{ still a literal }'; // a real comment
type
  PInt = ^Integer; { a pointer's caret }
function Deref(P: PInt): Integer;
implementation
function Deref(P: PInt): Integer;
begin
  Result := P^{ after a pointer's caret, a comment };
end;
end.
