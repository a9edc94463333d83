% DEMO_EQUALIZE_F64  Equalize 8 double-precision maps with a bright patch and report.
X = 120; Y = 100; M = 8; margin = 1; hx = 5; hy = 5; f = 0.1;
rand('state', 2);
maps = cell(M, 1);
for m = 1:M
  maps{m} = zeros(X, Y);
  maps{m}(:) = rand(X * Y, 1);
  maps{m}(31:60, 21:50) = 10 * maps{m}(31:60, 21:50);  % ten times the energy here
end
ratio = mean(mean(maps{1}(31:60, 21:50))) / mean(mean(maps{1}(81:110, 61:90)));
equalize_f64(X, Y, M, margin, hx, hy, maps, f);
ratio_after = mean(mean(maps{1}(36:55, 26:45))) / mean(mean(maps{1}(81:110, 61:90)));
printf('equalize_f64: %d maps of %d x %d; bright patch against the rest: %.2f -> %.2f\n', M, X, Y, ratio, ratio_after);
