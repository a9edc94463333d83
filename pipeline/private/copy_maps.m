function C = copy_maps(G)
%COPY_MAPS  A copy of a cell grid of maps whose every map owns its data.
%   C = COPY_MAPS(G) returns a cell array of the shape of G whose cells
%   hold the same values, bit for bit, and classes as G's but each in a new
%   array: a plug-in that writes C's maps in place changes neither G nor
%   any other cell of C. (C = G would share every map's data with G, and so
%   would C{k}(:) = G{k}(:) or C{k} = single(G{k}): Octave hands such
%   assignments the source's data without copying it.)
%
%   See also ALLOC_MAP_GRID.
  C = cell(size(G));
  for k = 1:numel(G)
    C{k} = fresh_copy(G{k});
  end
end

function m = fresh_copy(a)
  % Reinterpreting the bits makes a new array, and back again another one.
  switch class(a)
    case 'single'
      m = reshape(typecast(typecast(a(:), 'uint32'), 'single'), size(a));
    case 'double'
      m = reshape(typecast(typecast(a(:), 'uint64'), 'double'), size(a));
    otherwise
      error('copy_maps:wrongClass', 'copy_maps: maps must be single or double, not %s', class(a));
  end
end
