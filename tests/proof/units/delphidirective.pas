unit DelphiDirective;
{$mode delphi}
{ In delphi mode comments do not nest, and a directive ends at its first
  close: the paren-star inside it is its text. }
interface
{$IFDEF FPC}
const Kind = 'fpc'; { a real comment }
{$ENDIF (* FPC *)}
function Name: string;
implementation
function Name: string;
begin
  Result := Kind + '{ x }'; // kept literal
  Assert(Result <> '', 'empty'); (* lines
  spanning *)
  Assert(Result <> 'x', 'x');
end;
end.
