% DEMO_PEAK_POOL  Pool two small images of random responses and report.
X = [60 40]; Y = [50 30]; O = 8; L = 3; S = 1;
rand('seed', 1);
R = alloc_map_grid(X, Y, O);
for k = 1:numel(R)
  R{k}(:) = rand(size(R{k}), 'single');
end
P = alloc_map_grid(X, Y, O);
t0 = tic;
peak_pool(numel(X), X, Y, O, L, S, R, P);
printf('peak_pool: pooled %d images x %d orientations (L = %d, S = %d) in %.3f s; mean response %.3f -> mean pooled %.3f\n', ...
       numel(X), O, L, S, toc(t0), mean(cellfun(@(m) mean(m(:)), R(:))), mean(cellfun(@(m) mean(m(:)), P(:))));
