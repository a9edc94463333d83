function [F, pad] = search_fraction(m, n, rows, cols)
%SEARCH_FRACTION  The smallest MATCH_SCORE search fraction that scores the positions wanted.
%   [F, PAD] = SEARCH_FRACTION(M, N, ROWS, COLS) is the F for which
%   MATCH_SCORE's search region of an M x N map, centred on the map,
%   covers the runs of positions ROWS and COLS without reaching outside
%   the map. Scores outside the region are not computed, so the smallest
%   region that holds the wanted positions costs least; a score does not
%   depend on the region, only whether it is computed.
%
%   One F serves both axes. When the map is so much longer on one axis
%   than the other that the F the long one needs would reach outside the
%   short one, the short one must be widened: PAD = [rows, columns] to add
%   on each side of that axis (0 for none), zeros in the pooled maps,
%   which score as positions outside the map do. ROWS and COLS then lie at
%   ROWS + PAD(1) and COLS + PAD(2) of the widened map.
  extent = [m, n];
  own = [axis_fraction(m, rows), axis_fraction(n, cols)];
  F = max(own);
  pad = [0, 0];
  for a = 1:2
    e = extent(a);
    if own(a) < F && F > (e - 1) / (2 * e)
      % The smallest widened extent e + 2p whose limit (e + 2p - 1) /
      % (2 (e + 2p)) is at least F.
      p = max(0, ceil((1 / (1 - 2 * F) - e) / 2));
      while F > (e + 2 * p - 1) / (2 * (e + 2 * p))
        p = p + 1;
      end
      pad(a) = p;
    end
  end
  grown = extent + 2 * pad;
  F = min(F, min((grown - 1) ./ (2 * grown)));
end

function F = axis_fraction(n, span)
  % The smallest F whose region on an axis of extent n, floor(n/2 - nF +
  % 1/2) .. floor(nF + n/2 + 1/2), covers SPAN; the slack keeps a bound
  % met exactly from being lost to rounding.
  need = max(n * 0.5 + 0.5 - span(1), span(end) - n * 0.5 - 0.5 + 1e-9);
  F = max(0, need / n);
end
