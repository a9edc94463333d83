function images = crop_cells(stack, idx)
%CROP_CELLS  Images IDX of an X x Y x N stack, as a 1 x numel(IDX) cell.
%   See also FACE_SPLIT.
  images = arrayfun(@(k) stack(:, :, k), idx(:)', 'UniformOutput', false);
end
