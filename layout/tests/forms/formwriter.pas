{ Writes the stored-form fixtures of the layout tests: each form text named on the command line
  becomes <outdir>/<name>.bin through the Classes unit's ObjectTextToBinary, and floats.bin holds
  the value types the text syntax cannot express (single, currency, date), each followed by an
  integer property so that a reader's position after them is checked too.
  Usage: formwriter <outdir> <form.txt>... }
program formwriter;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

procedure Convert(const TextPath, OutDir: string);
var
  Input: TFileStream;
  Output: TFileStream;
begin
  Input := TFileStream.Create(TextPath, fmOpenRead);
  try
    Output := TFileStream.Create(IncludeTrailingPathDelimiter(OutDir) +
      ChangeFileExt(ExtractFileName(TextPath), '.bin'), fmCreate);
    try
      ObjectTextToBinary(Input, Output);
    finally
      Output.Free;
    end;
  finally
    Input.Free;
  end;
end;

procedure WriteFloats(const OutDir: string);
var
  Output: TFileStream;
  Writer: TBinaryObjectWriter;
  Owner: TComponent;
begin
  Output := TFileStream.Create(IncludeTrailingPathDelimiter(OutDir) + 'floats.bin', fmCreate);
  Owner := TComponent.Create(nil);
  Owner.Name := 'Floats';
  Writer := TBinaryObjectWriter.Create(Output, 4096);
  try
    Writer.WriteSignature;
    Writer.BeginComponent(Owner, [], 0);
    Writer.BeginProperty('Single'); Writer.WriteSingle(1.5); Writer.EndProperty;
    Writer.BeginProperty('AfterSingle'); Writer.WriteInteger(15); Writer.EndProperty;
    Writer.BeginProperty('Currency'); Writer.WriteCurrency(2.5); Writer.EndProperty;
    Writer.BeginProperty('AfterCurrency'); Writer.WriteInteger(16); Writer.EndProperty;
    Writer.BeginProperty('Date'); Writer.WriteDate(3.5); Writer.EndProperty;
    Writer.BeginProperty('AfterDate'); Writer.WriteInteger(17); Writer.EndProperty;
    Writer.EndList;
    Writer.EndList;
  finally
    Writer.Free;
    Owner.Free;
    Output.Free;
  end;
end;

var
  I: Integer;
begin
  if ParamCount < 1 then
  begin
    WriteLn(StdErr, 'usage: formwriter <outdir> <form.txt>...');
    Halt(2);
  end;
  ForceDirectories(ParamStr(1));
  for I := 2 to ParamCount do
    Convert(ParamStr(I), ParamStr(1));
  WriteFloats(ParamStr(1));
end.
