function [first, last] = ref_match_score_region(n, f)
%REF_MATCH_SCORE_REGION  The search region along an axis of extent n, in double:
%   floor((n*0.5 - n*f) + 0.5) .. floor((n*f + n*0.5) + 0.5).
  n = double(n);
  first = floor((n * 0.5 - n * f) + 0.5);
  last = floor((n * f + n * 0.5) + 0.5);
end
