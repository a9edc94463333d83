function b = bits(values)
%BITS  The bit patterns of a numeric array (or of every cell of a cell array),
%   as a new column of unsigned integers: a snapshot that shares no data and
%   tells -0 from +0 and one NaN from another.
  if iscell(values)
    b = cellfun(@bits, values, 'UniformOutput', false);
    return;
  end
  switch class(values)
    case 'double'
      b = typecast(values(:), 'uint64');
    case {'single', 'int32', 'uint32'}
      b = typecast(values(:), 'uint32');
    otherwise
      b = values(:) + 0;
  end
end
