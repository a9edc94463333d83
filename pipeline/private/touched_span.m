function span = touched_span(A)
%TOUCHED_SPAN  The run of input samples that the rows of the sparse matrix A read.
%   SPAN = TOUCHED_SPAN(A) is min(j):max(j) over A's nonzeros A(i, j): the
%   pixels a tile's resampling needs (LEVEL_MAPS, LEVEL_ENTRY).
  [~, j] = find(A);
  span = min(j):max(j);
end
