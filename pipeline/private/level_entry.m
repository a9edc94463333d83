function entry = level_entry(model, image, imageMean, A, B, t, group)
%LEVEL_ENTRY  What SCORE_LEVELS takes of one tile of a pyramid level, or of a whole level.
%   ENTRY = LEVEL_ENTRY() is an empty list of them.
%   ENTRY = LEVEL_ENTRY(MODEL, IMAGE, IMAGEMEAN, A, B, T, GROUP) is a struct
%   for tile T of a level (LEVEL_TILES) that the sparse matrices A and B
%   resample (LEVEL_RESAMPLING) from IMAGE less IMAGEMEAN, its mean: the
%   padded image of the tile's part and its border, made from the pixels
%   it needs as LEVEL_MAPS makes it (padded), the positions of the part's
%   maps that LEVEL_SCORES keeps (rows, cols), the search fraction and the
%   rows and columns of zeros the pooled maps need for it (F, pad;
%   SEARCH_FRACTION), and GROUP (group): the level whose tiles share the
%   level's floor, found by the plug-in, or 0 for a floor fraction given
%   with the call.
%
%   See also BATCHED_LEVEL_MAPS, SCORE_LEVEL_ENTRIES, LEVEL_SCORES.
  if nargin == 0
    entry = struct('padded', {}, 'rows', {}, 'cols', {}, 'pad', {}, 'F', {}, 'group', {});
    return;
  end
  h = model.h;
  if t.whole
    padded = (A * (image - imageMean)) * B.';
  else
    At = A(t.part(1, 1):t.part(1, 2) + 2 * h, :);
    Bt = B(t.part(2, 1):t.part(2, 2) + 2 * h, :);
    pr = touched_span(At);
    pc = touched_span(Bt);
    padded = (At(:, pr) * (image(pr, pc) - imageMean)) * Bt(:, pc).';
  end
  er = t.ext{1} - t.part(1, 1) + 1;                   % the positions in the tile's maps
  ec = t.ext{2} - t.part(2, 1) + 1;
  [F, pad] = search_fraction(size(padded, 1) - 2 * h, size(padded, 2) - 2 * h, er, ec);
  entry = struct('padded', padded, 'rows', er, 'cols', ec, 'pad', pad, 'F', F, 'group', group);
end
