unit M;
{$define H :=
  { a } {$ifopt r+} x {$endif} // b
}
const S = '''
  it's { x }
  ''';
(* two
lines *) {$note don't}
end.