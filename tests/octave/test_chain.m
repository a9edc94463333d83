function tests = test_chain()
%TEST_CHAIN  The plug-ins chained as a caller chains them: peak_pool's pooled
%   maps go into match_score unchanged; joint_pursuit's element list goes into
%   render_model, and, as displacements from a reference position, into
%   match_score. Each step is compared bit for bit with its literal reference.
  tests = {@pooled_maps_pass_into_match_score, @element_list_passes_into_render_and_score};
end

function R = random_responses(X, Y, O, seed)
  rand('seed', seed);
  R = alloc_map_grid(X, Y, O);
  for k = 1:numel(R)
    R{k}(:) = single(round(rand(size(R{k})) * 16) / 16);
  end
end

function R = copy_grid(G)
  % A grid of arrays holding G's bits in data of their own (joint_pursuit
  % inhibits its responses in place, so it gets copies). B(:) = A(:) would
  % not do: Octave lets B share A's data when both have the same class and
  % size. A round trip through another class makes new data.
  R = cell(size(G));
  for k = 1:numel(G)
    R{k} = reshape(typecast(typecast(G{k}(:), 'uint32'), 'single'), size(G{k}));
  end
end

function pooled_maps_pass_into_match_score()
  X = [40 33]; Y = [36 45]; O = 6; N = 2;
  R = random_responses(X, Y, O, 11);
  P = alloc_map_grid(X, Y, O);
  peak_pool(N, X, Y, O, 2, 1, R, P);
  pooledBits = bits(P);
  orient = zeros(1, 4); dx = zeros(1, 4); dy = zeros(1, 4); w = zeros(1, 4); c = zeros(1, 4);
  orient(:) = [0 2 3 5]; dx(:) = [-5 0 4 9]; dy(:) = [0 -3 6 -1]; w(:) = [1 0.5 2 1]; c(:) = [0.1 0 0.3 0.2];
  S = alloc_map_grid(X, Y, 1);
  s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
  [wantS, wantScore, wantX, wantY] = ref_match_score(N, X, Y, O, 4, orient, dx, dy, w, c, P, S, s, px, py, 0.35);
  match_score(N, X, Y, O, 4, orient, dx, dy, w, c, P, S, s, px, py, 0.35);
  assert_bits(S, wantS, 'score maps');
  assert_bits([s px py], [wantScore wantX wantY], 'peaks');
  assert_bits(bits(P), pooledBits, 'pooled maps are read only');
end

function element_list_passes_into_render_and_score()
  O = 8; L = 2; S = 1; K = 6; N = 3; X = 40; Y = 36; h = 3;
  R = random_responses(repmat(X, 1, N), repmat(Y, 1, N), O, 12);
  % Two bars planted in every image, shifted a little from image to image:
  % one along x at orientation 0, one along y at orientation 4 (of 8).
  for i = 1:N
    R{i, 1}(15:19, 18 + i) = 2;
    R{i, 5}(24 - i, 12:16) = 2;
  end
  masks = cell(O, O);
  for k = 1:numel(masks)
    masks{k} = zeros(4*h + 1, 4*h + 1);   % full inhibition around each element
  end
  T = cell(1, O);
  for o = 1:O
    T{o} = zeros(2*h + 1, 2*h + 1);
    T{o}(:) = (1:(2*h + 1)^2) / (2*h + 1)^2;
  end
  key = zeros(3, 1); key(:) = [-1 1 3];
  weight = zeros(3, 1); weight(:) = [0 1 2];
  offset = zeros(3, 1); offset(:) = [0 0.5 1];
  eo = zeros(K, 1); ex = zeros(K, 1); ey = zeros(K, 1); ew = zeros(K, 1); ec = zeros(K, 1);
  common = zeros(X, Y, 'single');
  learned = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
  responseBits = bits(R);
  joint_pursuit(O, L, S, K, N, N, X, Y, copy_grid(R), h, masks, T, 3, weight, key, offset, ...
                eo, ex, ey, ew, ec, common, learned);
  assert_bits(bits(R), responseBits, 'responses not inhibited through the copies');
  if any(ex < 1) || any(ew == 0)
    error('joint_pursuit wrote no usable element list');
  end

  % render_model takes orientation, x and y as they are, with a displacement.
  C = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
  want = ref_render_model(N, repmat(X, 1, N), repmat(Y, 1, N), O, L, S, h, R, T, K, eo, ex, ey, C, 2, 1, -1);
  render_model(N, repmat(X, 1, N), repmat(Y, 1, N), O, L, S, h, R, T, K, eo, ex, ey, C, 2, 1, -1);
  assert_bits(C, want, 'render_model canvases');
  if nnz(C{2}) == 0
    error('render_model drew nothing of the learned template');
  end

  % match_score takes all five vectors, x and y as displacements from the
  % template's reference position (here the centre of the training maps).
  x0 = X / 2; y0 = Y / 2;
  dx = zeros(K, 1); dy = zeros(K, 1);
  dx(:) = ex - x0; dy(:) = ey - y0;
  P = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), O);
  peak_pool(N, repmat(X, 1, N), repmat(Y, 1, N), O, L, S, R, P);
  Sc = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
  s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
  [wantS, wantScore, wantX, wantY] = ref_match_score(N, repmat(X, 1, N), repmat(Y, 1, N), O, K, eo, dx, dy, ew, ec, ...
                                                     P, Sc, s, px, py, 0.3);
  match_score(N, repmat(X, 1, N), repmat(Y, 1, N), O, K, eo, dx, dy, ew, ec, P, Sc, s, px, py, 0.3);
  assert_bits(Sc, wantS, 'match_score score maps');
  assert_bits([s px py], [wantScore wantX wantY], 'match_score peaks');
end
