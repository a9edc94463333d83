function n = batch_values(search)
%BATCH_VALUES  The most filter map values one SCORE_LEVELS call holds.
%   N = BATCH_VALUES(SEARCH) is 2^25 single values (128 MB), so that a
%   call's memory stays bounded by a part of the pyramid; a field
%   batchValues of SEARCH sets another number (DETECT_SCENES' larger one
%   for the levels of many scenes, smaller ones in tests).
%
%   See also BATCHED_LEVEL_MAPS, LEVEL_SCORES.
  n = 2 ^ 25;
  if nargin > 0 && isfield(search, 'batchValues')
    n = search.batchValues;
  end
end
