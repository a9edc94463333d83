function opts = parse_options(opts, varargin)
%PARSE_OPTIONS  Merge name/value pairs or a struct into a struct of defaults.
%   OPTS = PARSE_OPTIONS(DEFAULTS, 'name', value, ...) or
%   OPTS = PARSE_OPTIONS(DEFAULTS, S) with a struct S. Names are matched
%   without regard to case; an unknown name is an error
%   (parse_options:unknownOption) that lists the known ones.
  if numel(varargin) == 1 && isstruct(varargin{1})
    s = varargin{1};
    names = fieldnames(s);
    pairs = cell(1, 2 * numel(names));
    for k = 1:numel(names)
      pairs{2 * k - 1} = names{k};
      pairs{2 * k} = s.(names{k});
    end
    varargin = pairs;
  end
  if mod(numel(varargin), 2) ~= 0
    error('parse_options:badPairs', 'options come as name/value pairs or as one struct');
  end
  known = fieldnames(opts);
  for k = 1:2:numel(varargin)
    name = varargin{k};
    if ~ischar(name)
      error('parse_options:badPairs', 'option names must be strings');
    end
    hit = find(strcmpi(known, name), 1);
    if isempty(hit)
      error('parse_options:unknownOption', 'unknown option ''%s''; known options: %s', ...
            name, strjoin(known', ', '));
    end
    opts.(known{hit}) = varargin{k + 1};
  end
end
