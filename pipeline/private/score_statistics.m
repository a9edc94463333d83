function stats = score_statistics(sums, appearanceWeight)
%SCORE_STATISTICS  Means and deviations of a level's maps from sums taken tile by tile.
%   STATS = SCORE_STATISTICS(SUMS, APPEARANCEWEIGHT) combines SUMS, one
%   cell per tile, each a cell per angle of the row [count, sum T, sum T^2,
%   sum C, sum C^2, sum T C] over the tile's positions (T the template's
%   score, C the correlation), added in tile order. STATS is a cell per
%   angle of structs with the mean and standard deviation (over count - 1)
%   of T and of C, meanT, stdT, meanC and stdC, and the centre and
%   deviation of the standardised score the level's positions get: that of
%   T alone when APPEARANCEWEIGHT is 0, else (T - meanT) / stdT +
%   APPEARANCEWEIGHT (C - meanC) / stdC, whose mean is 0. A deviation is
%   never below realmin.
  angles = numel(sums{1});
  stats = cell(1, angles);
  for a = 1:angles
    s = zeros(1, 6);
    for k = 1:numel(sums)
      s = s + sums{k}{a};
    end
    n = s(1);
    d = max(n - 1, 1);
    mT = s(2) / n;
    mC = s(4) / n;
    vT = max(0, s(3) - n * mT ^ 2) / d;
    vC = max(0, s(5) - n * mC ^ 2) / d;
    sT = max(sqrt(vT), realmin);
    sC = max(sqrt(vC), realmin);
    st = struct('meanT', mT, 'stdT', sT, 'meanC', mC, 'stdC', sC, 'centre', mT, 'deviation', sT);
    if appearanceWeight > 0
      w = appearanceWeight;
      cross = (s(6) - n * mT * mC) / (sT * sC);
      st.centre = 0;
      st.deviation = max(sqrt(max(0, (vT / sT ^ 2 + w ^ 2 * vC / sC ^ 2) * d + 2 * w * cross) / d), realmin);
    end
    stats{a} = st;
  end
end
