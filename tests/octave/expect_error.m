function expect_error(fn, identifier, mentions)
%EXPECT_ERROR  Fail unless FN() raises an error with IDENTIFIER (and, when
%   given, a message containing MENTIONS).
  raised = false;
  try
    fn();
  catch err
    raised = true;
    if ~strcmp(err.identifier, identifier)
      error('expected error %s, got %s: %s', identifier, err.identifier, err.message);
    end
    if nargin > 2 && isempty(strfind(err.message, mentions))
      error('error %s does not mention "%s": %s', identifier, mentions, err.message);
    end
  end
  if ~raised
    error('expected error %s, but the call succeeded', identifier);
  end
end
