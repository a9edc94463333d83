% DEMO_EQUALIZE_F32  Equalize 8 single-precision maps of one image and report.
X = 120; Y = 100; M = 8; margin = 1; hx = 5; hy = 5; f = 0.1;
rand('state', 1);
maps = cell(M, 1);
for m = 1:M
  maps{m} = zeros(X, Y, 'single');
  maps{m}(:) = rand(X * Y, 1) * m;  % orientation m has m times the energy
end
before = cellfun(@(a) mean(a(:)), maps);
equalize_f32(X, Y, M, margin, hx, hy, maps, f);
after = cellfun(@(a) mean(a(:)), maps);
printf('equalize_f32: %d maps of %d x %d, window %d x %d; mean of map 1 and %d: %.3f, %.3f -> %.3f, %.3f\n', ...
       M, X, Y, 2 * hx + 1, 2 * hy + 1, M, before(1), before(M), after(1), after(M));
