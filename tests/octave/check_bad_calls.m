function check_bad_calls(name, cases, prepare)
%CHECK_BAD_CALLS  Each row {arguments, identifier, mentions} of CASES is a
%   call of plug-in NAME that must raise the error IDENTIFIER (NAME:reason,
%   or the reason alone), with a message containing MENTIONS, and leave
%   every argument as it was, bit for bit. PREPARE, when given, makes each
%   row's arguments into the call's (fresh outputs for a placeholder, say).
  if nargin < 3
    prepare = @(args) args;
  end
  fn = str2func(name);
  for c = 1:size(cases, 1)
    args = prepare(cases{c, 1});
    identifier = cases{c, 2};
    if isempty(strfind(identifier, ':'))
      identifier = [name ':' identifier];
    end
    before = bits(args);
    expect_error(@() fn(args{:}), identifier, cases{c, 3});
    if ~isequal(bits(args), before)
      error('%s: bad call %d (%s) changed an argument', name, c, identifier);
    end
  end
end
