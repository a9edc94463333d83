function ok = levels_batchable(model, search)
%LEVELS_BATCHABLE  Whether SCORE_LEVELS gives the maps LEVEL_SCORES would make itself.
%   OK = LEVELS_BATCHABLE(MODEL, SEARCH) is true where the plug-in is
%   built, the elements and weights are there for every angle, and the
%   correlation's picture is what APPEARANCE_MAP hands the window
%   statistics plug-in.
%
%   See also BATCHED_LEVEL_MAPS, LEVEL_SCORES.
  ok = exist('score_levels', 'file') == 3 && ... %#ok<EXIST> the plug-in where it is built
       all(cellfun(@numel, search.turned(:)) >= model.K) && numel(model.weight) >= model.K && ...
       numel(model.offset) >= model.K;
  if ok && search.correlate
    p = model.appearance;
    ok = isnumeric(p) && isreal(p) && ~issparse(p) && isequal(size(p), model.size(1:2));
  end
end
