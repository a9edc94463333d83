function check_no_outputs(name, args)
%CHECK_NO_OUTPUTS  Asking plug-in NAME for an output, with the otherwise
%   valid arguments ARGS, raises NAME:tooManyOutputs, and Octave keeps running.
  expect_error(@() call_with_output(str2func(name), args), [name ':tooManyOutputs']);
end

function call_with_output(fn, args)
  out = fn(args{:}); %#ok<NASGU>
end
