% DEMO_SATURATE  Saturate two images of single-precision responses and report.
X = [60 40]; Y = [50 30]; O = 8; s = 2;
randn('state', 3);
R = alloc_map_grid(X, Y, O);
for k = 1:numel(R)
  R{k}(:) = 3 * randn(numel(R{k}), 1);
end
largest = max(cellfun(@(m) max(abs(m(:))), R(:)));
saturate(numel(X), X, Y, O, s, R);
printf('saturate: %d images x %d orientations, level %g; largest |value| %.2f -> %.4f\n', ...
       numel(X), O, s, largest, max(cellfun(@(m) max(abs(m(:))), R(:))));
