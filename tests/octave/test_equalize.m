function tests = test_equalize()
%TEST_EQUALIZE  equalize_f32 and equalize_f64 loaded from build/mex: known
%   answers, a literal reference on small and realistic calls in both
%   precisions, and the bad calls.
  tests = {@border_example, @one_inner_index, @small_cases_match_reference, ...
           @realistic_calls_match_reference, @single_recurrences_are_not_exact_sums, ...
           @bad_calls_raise_and_write_nothing, @help_is_found};
end

function maps = random_maps(X, Y, M, cls, seed, extra)
  % M unshared maps of X*Y + EXTRA elements (X x Y when EXTRA is 0).
  rand('state', seed);  % full-precision values
  maps = cell(M, 1);
  for m = 1:M
    if extra == 0
      maps{m} = zeros(X, Y, cls);
    else
      maps{m} = zeros(X * Y + extra, 1, cls);
    end
    maps{m}(:) = cast(rand(numel(maps{m}), 1), cls);
  end
end

function border_example()
  % hx = hy = margin = 1 on a 6 x 6 map holding 1..36: the inner rectangle is
  % 0-based 2..3 on both axes; index (0, 5), the MATLAB element (1, 6) =
  % 31, takes L[2][3], the mean of the elements (2..4, 3..5): 189 / 9 = 21.
  for cls = {'single', 'double'}
    maps = {zeros(6, 6, cls{1})};
    maps{1}(:) = 1:36;
    feval(['equalize_' suffix(cls{1})], 6, 6, 1, 1, 1, 1, maps, 0);
    got = maps{1}(1, 6);
    want = cast(31, cls{1}) / cast(21, cls{1});
    assert_bits(got, want, [cls{1} ' (0, 5)']);
    % The opposite corner, (5, 0), takes L[3][2]: elements (3..5, 2..4), 144 / 9 = 16.
    assert_bits(maps{1}(6, 1), cast(6, cls{1}) / cast(16, cls{1}), [cls{1} ' (5, 0)']);
  end
end

function s = suffix(cls)
  if strcmp(cls, 'single')
    s = 'f32';
  else
    s = 'f64';
  end
end

function one_inner_index()
  % X = 2 (hx + margin) + 1, Y = 2 (hy + margin) + 1: one local mean L for all,
  % G = L. f = 0.5 divides by L; f = 1 (a tie) and f = 3 by f * L rounded.
  for cls = {'single', 'double'}
    for f = [0.5 1 3]
      maps = {zeros(5, 3, cls{1}), zeros(5, 3, cls{1})};
      maps{1}(:) = 1:15;
      maps{2}(:) = 2;
      v1 = maps{1}(:);  % copies taken before the call
      v1(1) = v1(1);
      feval(['equalize_' suffix(cls{1})], 5, 3, 2, 1, 1, 0, maps, f);
      % The window at 0-based (2, 1): elements (2..4, 2) of both maps.
      L = cast(((3 + 8 + 13 + 6) / 3 / 1) / 2, cls{1});
      if f < 1
        d = L;
      else
        d = cast(double(L) * f, cls{1});
      end
      assert_bits(maps{1}, reshape(v1 ./ d, 5, 3), sprintf('%s f = %g map 1', cls{1}, f));
      assert_bits(maps{2}, repmat(cast(2, cls{1}) / d, 5, 3), sprintf('%s f = %g map 2', cls{1}, f));
    end
  end
end

function small_cases_match_reference()
  cases = {  % X, Y, M, margin, hx, hy, f, sign of the values (NaN: one NaN value)
    9, 8, 3, 1, 1, 1, 0.2, 1;
    17, 11, 4, 2, 2, 1, 0, 1;       % f = 0: each value over its own local mean
    12, 12, 2, 1, 1, 2, 1.5, 1;     % f >= 1: one global divisor
    6, 20, 2, 1, 2, 1, 0.5, 1;      % X = 2 (hx + margin): empty inner rectangle
    20, 5, 3, 1, 0, 2, 0.5, 1;      % Y = 2 (hy + margin) - 1: empty
    8, 8, 0, 1, 1, 1, 0.5, 1;       % M = 0
    1, 1, 1, 1, 0, 0, 0.5, 1;
    7, 9, 1, 1, 1, 1, -0.3, 1;
    10, 7, 2, 3, 0, 0, NaN, 1;
    11, 10, 3, 1, 1, 1, 0.5, -1;    % all local means negative: G is one of them
    12, 11, 2, 1, 1, 1, 0.3, NaN};  % a NaN value: the local means it reaches are NaN and take t
  for cls = {'single', 'double'}
    for c = 1:size(cases, 1)
      [X, Y, M, margin, hx, hy, f, sgn] = cases{c, :};
      for extra = [0 3]  % maps of exactly X x Y, or longer vectors
        maps = random_maps(X, Y, M, cls{1}, c, extra);
        if isnan(sgn)
          maps{1}(70) = NaN;
        else
          for m = 1:M
            maps{m}(:) = sgn * maps{m}(:);
          end
        end
        if M > 0 && ~(sgn < 0)
          maps{1}(1) = 0;   % zeros and negative values
          maps{end}(2) = -0.25;
        end
        want = bits(ref_equalize(X, Y, M, margin, hx, hy, maps, f));
        feval(['equalize_' suffix(cls{1})], X, Y, M, margin, hx, hy, maps, f);
        assert_bits(maps, want, sprintf('%s case %d extra %d', cls{1}, c, extra));
      end
    end
  end
end

function realistic_calls_match_reference()
  X = 300; Y = 300; M = 16; margin = 2; hx = 10; hy = 10; f = 0.1;
  for cls = {'single', 'double'}
    maps = random_maps(X, Y, M, cls{1}, 7, 0);
    for m = 1:M
      maps{m}(:) = maps{m}(:) .^ 2 * m;  % uneven energy across the maps
    end
    want = bits(ref_equalize(X, Y, M, margin, hx, hy, maps, f));
    feval(['equalize_' suffix(cls{1})], X, Y, M, margin, hx, hy, maps, f);
    assert_bits(maps, want, cls{1});
  end
end

function single_recurrences_are_not_exact_sums()
  % The single-precision running sums of equalize_f32 drift from the sums of
  % the same values taken in double: the results follow the former.
  X = 300; Y = 300; M = 4; margin = 1; hx = 10; hy = 10; f = 0;
  maps = random_maps(X, Y, M, 'single', 3, 0);
  wide = cell(M, 1);
  for m = 1:M
    wide{m} = double(maps{m});
  end
  want = bits(ref_equalize(X, Y, M, margin, hx, hy, maps, f));
  exact = ref_equalize(X, Y, M, margin, hx, hy, wide, f);
  equalize_f32(X, Y, M, margin, hx, hy, maps, f);
  assert_bits(maps, want, 'single recurrences');
  differ = 0;
  for m = 1:M
    differ = differ + nnz(maps{m} ~= single(exact{m}));
  end
  if differ < 1000
    error('only %d values differ from the results of exact sums', differ);
  end
end

function bad_calls_raise_and_write_nothing()
  for cls = {'single', 'double'}
    name = ['equalize_' suffix(cls{1})];
    other = 'double';
    if strcmp(cls{1}, 'double'), other = 'single'; end
    fn = str2func(name);
    good = random_maps(6, 6, 3, cls{1}, 1, 0);
    shared = random_maps(6, 6, 3, cls{1}, 1, 0); shared{3} = shared{1};
    small = random_maps(6, 6, 3, cls{1}, 1, 0); small{2} = zeros(35, 1, cls{1});
    wrong = random_maps(6, 6, 3, cls{1}, 1, 0); wrong{3} = zeros(6, 6, other);
    % An unassigned cell holds [], a double of no elements: the message says
    % the cell is empty, whatever the class of the maps.
    missing = cell(3, 1); missing{1} = zeros(6, 6, cls{1}); missing{2} = zeros(6, 6, cls{1});
    cases = {  % arguments, reason, text the message names
      {6, 6, 3, 1, 1, 1, good}, 'notEnoughInputs', 'floorFraction';
      {0, 6, 3, 1, 1, 1, good, 0.5}, 'outOfRange', 'argument 1 (extentX)';
      {6, -1, 3, 1, 1, 1, good, 0.5}, 'outOfRange', 'argument 2 (extentY)';
      {6, 6, -1, 1, 1, 1, good, 0.5}, 'outOfRange', 'argument 3 (mapCount)';
      {6, 6, 3, 0, 1, 1, good, 0.5}, 'outOfRange', 'argument 4 (margin)';
      {6, 6, 3, 0.4, 1, 1, good, 0.5}, 'outOfRange', 'argument 4 (margin)';
      {6, 6, 3, 1, -1, 1, good, 0.5}, 'outOfRange', 'argument 5 (halfWindowX)';
      {6, 6, 3, 1, 1, NaN, good, 0.5}, 'outOfRange', 'argument 6 (halfWindowY)';
      {6, 6, 3, 1, 1, 3e9, good, 0.5}, 'outOfRange', 'argument 6';
      {[6 6], 6, 3, 1, 1, 1, good, 0.5}, 'notScalar', 'argument 1';
      {6, 'a', 3, 1, 1, 1, good, 0.5}, 'notScalar', 'argument 2';
      {6, 6, 3, 1, 1, 1, 5, 0.5}, 'wrongClass', 'argument 7 (maps)';
      {6, 6, 4, 1, 1, 1, good, 0.5}, 'tooSmall', 'argument 7 (maps)';
      {6, 6, 3, 1, 1, 1, small, 0.5}, 'tooSmall', 'cell 2';
      {6, 6, 3, 1, 1, 1, wrong, 0.5}, 'wrongClass', 'cell 3';
      {6, 6, 3, 1, 1, 1, missing, 0.5}, 'missingCell', 'cell 3, is empty';
      {6, 6, 3, 1, 1, 1, shared, 0.5}, 'sharedData', 'shares its data';
      {6, 6, 3, 1, 1, 1, good, []}, 'notScalar', 'argument 8 (floorFraction)';
      {6, 6, 3, 1, 1, 1, good, 1i}, 'notScalar', 'argument 8'};
    check_bad_calls(name, cases);
    check_no_outputs(name, {6, 6, 3, 1, 1, 1, good, 0.5});
  end
end

function help_is_found()
  check_help('equalize_f32', 'EQUALIZE_F32(X, Y, M, MARGIN');
  check_help('equalize_f64', 'EQUALIZE_F64(X, Y, M, MARGIN');
end
