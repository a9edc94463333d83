function [threshold, found, alarms, tail] = alarm_threshold(score, hit, falseAlarms, megapixels, tailPerMegapixel)
%ALARM_THRESHOLD  The threshold that leaves about so many false detections per megapixel.
%   [THRESHOLD, FOUND, ALARMS, TAIL] = ALARM_THRESHOLD(SCORE, HIT,
%   FALSEALARMS, MEGAPIXELS, TAILPERMEGAPIXEL) takes the scores of the
%   windows of validation scenes of MEGAPIXELS in all, HIT saying which
%   found an object, and chooses the cut at which FALSEALARMS false
%   detections per megapixel are expected above it. FOUND and ALARMS count
%   the hits and the false windows above THRESHOLD.
%
%   The best two or three false windows of a megapixel or two move a lot
%   from one draw of scenes to the next, so the cut is read from the tail
%   of the false windows' scores instead: the best n = max(5,
%   round(TAILPERMEGAPIXEL * MEGAPIXELS)) finite false scores above the
%   next one, u, are taken as exponential, their mean excess over u, m,
%   as its scale, and then n * exp(-(t - u) / m) false windows lie above
%   t; THRESHOLD is the t at which that is FALSEALARMS * MEGAPIXELS. TAIL
%   holds windows (n), base (u) and meanExcess (m).
%
%   Where that reads nothing (TAILPERMEGAPIXEL or FALSEALARMS 0, fewer
%   than n + 1 false windows, all n of them at u, or FALSEALARMS *
%   MEGAPIXELS not below n), the false windows are counted: THRESHOLD is
%   then the lowest cut between unequal scores with at most
%   floor(FALSEALARMS * MEGAPIXELS) false windows above it, and TAIL.windows
%   is 0.
%
%   See also TEMPLATE_LEARN.
  score = score(:);
  hit = logical(hit(:));
  expected = falseAlarms * megapixels;
  tail = struct('windows', 0, 'base', NaN, 'meanExcess', NaN);
  negatives = sort(score(~hit & isfinite(score)), 'descend');
  n = max(5, round(tailPerMegapixel * megapixels));
  if tailPerMegapixel > 0 && expected > 0 && expected < n && numel(negatives) > n
    base = negatives(n + 1);
    meanExcess = mean(negatives(1:n) - base);
    if meanExcess > 0
      threshold = base + meanExcess * log(n / expected);
      tail = struct('windows', n, 'base', base, 'meanExcess', meanExcess);
      found = sum(hit & score > threshold);
      alarms = sum(~hit & score > threshold);
      return;
    end
  end
  [threshold, found, alarms] = counted_cut(score, hit, floor(expected));
end

function [threshold, found, alarms] = counted_cut(score, hit, allowed)
  % The lowest cut between unequal scores that leaves at most ALLOWED
  % false detections above it, the hits and false detections above it.
  if isempty(score)
    threshold = 0;
    found = 0;
    alarms = 0;
    return;
  end
  [score, order] = sort(score, 'descend');
  hit = hit(order);
  alarms = cumsum(~hit);
  last = find(alarms <= allowed & [diff(score) < 0; true], 1, 'last');
  if isempty(last)
    threshold = score(1) + 1;
    found = 0;
    alarms = 0;
  elseif last == numel(score)
    threshold = score(end) - 1;
    found = sum(hit);
    alarms = alarms(end);
  else
    threshold = (score(last) + score(last + 1)) / 2;
    found = sum(hit(1:last));
    alarms = alarms(last);
  end
end
