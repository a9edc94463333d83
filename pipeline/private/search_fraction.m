function F = search_fraction(m, n, rows, cols)
%SEARCH_FRACTION  The smallest MATCH_SCORE search fraction that scores the positions wanted.
%   F = SEARCH_FRACTION(M, N, ROWS, COLS) is the F for which MATCH_SCORE's
%   search region of an M x N map, centred on the map, covers the runs of
%   positions ROWS and COLS, and never reaches outside the map. Scores
%   outside the region are not computed, so the smallest region that holds
%   the wanted positions costs least; a score does not depend on the
%   region, only whether it is computed.
  F = max(axis_fraction(m, rows), axis_fraction(n, cols));
  F = min(F, min((m - 1) / (2 * m), (n - 1) / (2 * n)));
end

function F = axis_fraction(n, span)
  % The smallest F whose region on an axis of extent n, floor(n/2 - nF +
  % 1/2) .. floor(nF + n/2 + 1/2), covers SPAN; the slack keeps a bound
  % met exactly from being lost to rounding.
  need = max(n * 0.5 + 0.5 - span(1), span(end) - n * 0.5 - 0.5 + 1e-9);
  F = max(0, need / n);
end
