function grid = alloc_map_grid(extentsX, extentsY, columns, class_name)
%ALLOC_MAP_GRID  Allocate an images x columns cell grid of unshared maps.
%   GRID = ALLOC_MAP_GRID(EXTENTSX, EXTENTSY, COLUMNS) returns an N x COLUMNS
%   cell array, N = numel(EXTENTSX), whose cell {i, j} holds a zero matrix of
%   class single and size EXTENTSX(i) x EXTENTSY(i). Every cell owns its own
%   data, so the grid can be passed as an output that a plug-in writes in
%   place (a grid made with REPMAT shares one array among its cells and is
%   rejected). Extents of 0 or below give an empty matrix.
%
%   GRID = ALLOC_MAP_GRID(..., CLASS_NAME) uses 'single' (the default),
%   'double' or another numeric class.
%
%   See also PEAK_POOL, MATCH_SCORE.
  if nargin < 4
    class_name = 'single';
  end
  n = numel(extentsX);
  if numel(extentsY) ~= n
    error('alloc_map_grid:badExtents', 'alloc_map_grid: EXTENTSX and EXTENTSY must have the same number of entries.');
  end
  grid = cell(n, columns);
  for j = 1:columns
    for i = 1:n
      % zeros() makes a new array at every call: no two cells share data.
      grid{i, j} = zeros(max(extentsX(i), 0), max(extentsY(i), 0), class_name);
    end
  end
end

%!test
%! G = alloc_map_grid ([2 0], [3 4], 2, "double");
%! assert (size (G), [2 2]);
%! assert (size (G{1, 2}), [2 3]);
%! assert (class (G{2, 1}), "double");
%! assert (isempty (G{2, 2}));
%!error id=alloc_map_grid:badExtents alloc_map_grid ([1 2], 3, 1)
