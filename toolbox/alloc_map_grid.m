function grid = alloc_map_grid(extentsX, extentsY, columns, class_name)
%ALLOC_MAP_GRID  Allocate an images x columns cell grid of unshared maps.
%   GRID = ALLOC_MAP_GRID(EXTENTSX, EXTENTSY, COLUMNS) returns an N x COLUMNS
%   cell array, N = numel(EXTENTSX), whose cell {i, j} holds a zero matrix of
%   class single and size EXTENTSX(i) x EXTENTSY(i). Every cell owns its own
%   data, so the grid can be passed as an output that a plug-in writes in
%   place (a grid made with REPMAT shares one array among its cells and is
%   rejected). Extents of 0 or below give an empty matrix.
%
%   Extents and COLUMNS are rounded as the plug-ins round them, half up as
%   floor(v + 0.5) in double: 40.5 gives 41 (so the grid fits a plug-in
%   called with the extent 40.5), 40.49 gives 40, -2.5 gives -2 (an empty
%   matrix), and 0.49999999999999994, the largest double below 0.5, gives 1.
%   Extents must be real and finite.
%
%   GRID = ALLOC_MAP_GRID(..., CLASS_NAME) uses 'single' (the default),
%   'double' or another numeric class.
%
%   Errors: alloc_map_grid:notEnoughInputs (fewer than 3 arguments),
%   alloc_map_grid:badExtents (extents that are not real finite numbers, or
%   EXTENTSX and EXTENTSY of different lengths), alloc_map_grid:badColumns
%   (COLUMNS not one real finite number).
%
%   See also PEAK_POOL, MATCH_SCORE.
  if nargin < 3
    error('alloc_map_grid:notEnoughInputs', 'alloc_map_grid: needs EXTENTSX, EXTENTSY and COLUMNS.');
  end
  if nargin < 4
    class_name = 'single';
  end
  n = numel(extentsX);
  if numel(extentsY) ~= n
    error('alloc_map_grid:badExtents', 'alloc_map_grid: EXTENTSX and EXTENTSY must have the same number of entries.');
  end
  % The plug-ins' rounding of every integer argument: floor(v + 0.5), the
  % sum formed in double.
  values = {extentsX, extentsY, columns};
  names = {'EXTENTSX', 'EXTENTSY', 'COLUMNS'};
  ids = {'alloc_map_grid:badExtents', 'alloc_map_grid:badExtents', 'alloc_map_grid:badColumns'};
  for k = 1:3
    v = values{k};
    if ~(isnumeric(v) || islogical(v)) || ~isreal(v) || ~all(isfinite(double(v(:))))
      error(ids{k}, 'alloc_map_grid: %s must hold real, finite numbers.', names{k});
    end
    values{k} = floor(double(v) + 0.5);
  end
  [extentsX, extentsY, columns] = values{:};
  if numel(columns) ~= 1
    error('alloc_map_grid:badColumns', 'alloc_map_grid: COLUMNS must be one number (got %d elements).', numel(columns));
  end
  columns = max(columns, 0);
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
