function opts = checked_options(caller, table, args)
%CHECKED_OPTIONS  Parse name/value options and check each one's type and range.
%   OPTS = CHECKED_OPTIONS(CALLER, TABLE, ARGS) merges ARGS (a cell of
%   name/value pairs, or one struct, as PARSE_OPTIONS takes them) into the
%   defaults of TABLE and checks every option against its row. TABLE is a
%   cell array with one row {name, default, kind, low, high} per option, in
%   the order the caller's help lists them; OPTS has the fields in that
%   order. The kinds:
%     'integer'  a real finite scalar with no fraction, LOW <= v <= HIGH
%     'count'    like 'integer', or Inf (no limit)
%     'real'     a real finite scalar, LOW <= v <= HIGH
%     'number'   a real scalar, not NaN (may be -Inf or Inf)
%     'reals'    a real finite vector (or empty), every entry in [LOW, HIGH]
%     'flag'     true, false, 0 or 1
%     'text'     a character row (may be empty)
%     'any'      not checked here (the caller checks it)
%   Errors, each naming the option: CALLER:unknownOption (a name that is
%   not an option), CALLER:badOptions (not name/value pairs), CALLER:badOption
%   (a value of the wrong type or out of range).
  defaults = struct();
  for r = 1:size(table, 1)
    defaults.(table{r, 1}) = table{r, 2};
  end
  try
    opts = parse_options(defaults, args{:});
  catch err
    reason = regexprep(err.identifier, '^.*:', '');
    if strcmp(reason, 'badPairs')
      reason = 'badOptions';
    end
    error([caller ':' reason], '%s: %s', caller, err.message);
  end
  for r = 1:size(table, 1)
    [name, ~, kind, lo, hi] = table{r, :};
    v = opts.(name);
    problem = '';
    switch kind
      case {'integer', 'count'}
        if ~(isnumeric(v) && isreal(v) && isscalar(v)) || isnan(v) || ...
           (isinf(v) && ~(strcmp(kind, 'count') && v > 0)) || (isfinite(v) && v ~= round(v))
          problem = 'must be a whole number';
        elseif v < lo || v > hi
          problem = range_text(lo, hi);
        end
      case 'real'
        if ~(isnumeric(v) && isreal(v) && isscalar(v) && isfinite(v))
          problem = 'must be a finite real number';
        elseif v < lo || v > hi
          problem = range_text(lo, hi);
        end
      case 'number'
        if ~(isnumeric(v) && isreal(v) && isscalar(v) && ~isnan(v))
          problem = 'must be a real number';
        end
      case 'reals'
        if ~(isnumeric(v) && isreal(v) && (isempty(v) || isvector(v)) && all(isfinite(v(:))))
          problem = 'must be a vector of finite real numbers';
        elseif any(v(:) < lo) || any(v(:) > hi)
          t = range_text(lo, hi);
          problem = ['entries ' t];
        end
      case 'flag'
        if ~((islogical(v) || isnumeric(v)) && isscalar(v) && (v == 0 || v == 1))
          problem = 'must be true or false';
        end
      case 'text'
        if ~(ischar(v) && (isempty(v) || isrow(v)))
          problem = 'must be a character string';
        end
      case 'any'
      otherwise
        error('checked_options:badTable', 'checked_options: option ''%s'' of %s has the unknown kind ''%s''', name, caller, kind);
    end
    if ~isempty(problem)
      error([caller ':badOption'], '%s: option ''%s'' %s (got %s)', caller, name, problem, shown(v));
    end
  end
end

function s = range_text(lo, hi)
  if isinf(hi)
    s = sprintf('must be >= %g', lo);
  else
    s = sprintf('must be in %g .. %g', lo, hi);
  end
end

function s = shown(v)
  if ischar(v)
    s = ['''' v ''''];
  elseif (isnumeric(v) || islogical(v)) && numel(v) <= 6
    s = mat2str(double(v), 6);
  else
    s = sprintf('a %s %s', mat2str(size(v)), class(v));
  end
end
