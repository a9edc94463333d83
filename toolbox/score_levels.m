%SCORE_LEVELS  The detector's score maps of many pyramid levels in one call, in place.
%   SCORE_LEVELS(O, H, NS, KR, KI, MARGIN, W, SAT, L, S, A, K, EO, EDX,
%   EDY, EW, EOFF, X, Y, REFX, REFY, WITHCORRELATION, EXAMPLE, N,
%   PADDEDROWS, PADDEDCOLUMNS, FIRSTKEPTROW, KEPTROWS, FIRSTKEPTCOLUMN,
%   KEPTCOLUMNS, WIDENROWS, WIDENCOLUMNS, FLOORFRACTIONS, FLOORGROUPS,
%   SEARCHFRACTIONS, PADDEDLEVELS, TEMPLATESCORES, CORRELATIONMAPS,
%   SPREADMAPS, FLOORTOPS, LARGESTMEANS, USEDFRACTIONS) runs, for each of N
%   levels of a photograph, the chain of
%   kernels that TEMPLATE_DETECT runs on a level one call at a time, and
%   writes the level's maps at its kept positions. Nothing is returned. Level i is
%   given as PADDEDLEVELS{i}, its (m + 2H) x (n + 2H) padded image (the
%   resampled photograph less its mean, with H pixels of mirrored border,
%   m = PADDEDROWS(i) - 2H, n = PADDEDCOLUMNS(i) - 2H), and its chain is
%     1. the filter energies, single: ORIENTED_ENERGY(m, n, H, O, NS,
%        PADDEDLEVELS{i}, KR, KI, R) (the same method and bits);
%     2. EQUALIZE_F32(m, n, O, MARGIN, W, W, R, FLOORFRACTIONS(i));
%     3. SATURATE(1, m, n, O, SAT, R);
%     4. PEAK_POOL(1, m, n, O, L, S, R, P);
%     5. P widened by WIDENROWS(i) rows and WIDENCOLUMNS(i) columns of
%        zeros on each side (mw x nw maps);
%     6. for each angle a: the score map, NaN(mw, nw, 'single') written by
%        MATCH_SCORE(1, mw, nw, O, K, EO(:, a), EDX(:, a), EDY(:, a), EW,
%        EOFF, P, ..., SEARCHFRACTIONS(i));
%     7. WINDOW_STATISTICS(m, n, X, Y, REFX, REFY, WITHCORRELATION, 1, I,
%        EXAMPLE, C, D) of the level's image I, the inner m x n of
%        PADDEDLEVELS{i} (C all zeros with WITHCORRELATION 0).
%   Of every map only the kept rows FIRSTKEPTROW(i) .. FIRSTKEPTROW(i) +
%   KEPTROWS(i) - 1 and columns FIRSTKEPTCOLUMN(i) .. FIRSTKEPTCOLUMN(i) +
%   KEPTCOLUMNS(i) - 1 of the level are written (the score maps' at those
%   positions plus the widening): TEMPLATESCORES{i, a}, CORRELATIONMAPS{i}
%   and SPREADMAPS{i}, each KEPTROWS(i) x KEPTCOLUMNS(i) column-major.
%
%   A level cut into tiles (LEVEL_TILES) comes as one entry per tile, its
%   padded part of the level, all with the same FLOORGROUPS number g >= 1:
%   the floor is then the whole level's, as LEVEL_SCORES makes it. Every
%   tile is filtered first and its largest local mean energy taken in
%   double as LEVEL_MAPS' local_mean_range takes it; tile k's floor
%   fraction is then FLOORFRACTIONS(k) * top / own(k), top the largest over
%   the group's tiles (NaN passed over), where own(k) > 0, else
%   FLOORFRACTIONS(k). The energies are kept between the two passes when
%   they total at most 2^26 values, else filtered again (the same bits).
%   Entries with 0, or a number no other entry has and no top (below), keep
%   their fraction.
%
%   A level too large for one call comes as runs of its tiles, a call each:
%   FLOORTOPS(k), where it is not NaN, is a largest local mean already found
%   for tile k's group (its level's tiles in earlier runs), and top is then
%   the largest of the group's own and given values; a tile given a top is
%   a tile of its group even alone. LARGESTMEANS(k) gets each tile's own
%   largest local mean (NaN for an entry not in a group) and
%   USEDFRACTIONS(k) the floor fraction entry k was equalized with, so that
%   a caller can score again, with the level's final floor, the tiles of
%   earlier runs whose fraction was made from a smaller top.
%
%   Every written value has the bits that the plug-ins called one after
%   the other give, at every thread count (KERNELS_THREADS): the levels of
%   more than about 1/threads of the call's map values run one after the
%   other with each kernel's own threads; the others run together, one
%   level per thread at a time, largest first, each level's kernels on the
%   thread that took it (their scratch memory taken on the calling thread
%   beforehand; a level that needs more runs again on the calling thread).
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) and must fit 32
%   bits; integer vectors are real double arrays whose first entries are
%   read and rounded alike):
%     O                orientationCount >= 1
%     H                halfWidth, 0 .. 1024: kernels of (2H+1) x (2H+1) taps
%     NS               scaleCount >= 1
%     KR, KI           kernelsReal, kernelsImag: real double arrays of at
%                      least (2H+1)^2 O NS elements, the kernels' real and
%                      imaginary parts as ORIENTED_ENERGY reads them
%     MARGIN           margin >= 1, as EQUALIZE_F32's
%     W                halfWindow >= 0: the equalization's half window
%                      along both axes
%     SAT              saturationLevel > 0 (Inf accepted), as SATURATE's
%     L                positionShiftLimit >= 0, as PEAK_POOL's
%     S                orientationShiftLimit, 0 .. O
%     A                angleCount >= 1: the angles scored
%     K                elementCount >= 0: the template's elements
%     EO, EDX, EDY     elementOrientation, elementDx, elementDy: integer
%                      vectors of at least K*A entries, element k at angle
%                      a at entry k + K (a - 1): its 0-based orientation
%                      (0 .. O-1) and displacement, as TURN_ELEMENTS gives
%     EW, EOFF         elementWeight, elementOffset: real double arrays of
%                      at least K elements, the same at every angle
%     X, Y             windowRows, windowColumns >= 1: the template's box
%     REFX, REFY       referenceRow, referenceColumn: 1 <= REFX <= X,
%                      1 <= REFY <= Y, as WINDOW_STATISTICS's
%     WITHCORRELATION  0 or 1: whether the correlation with EXAMPLE is
%                      computed (else CORRELATIONMAPS get zeros)
%     EXAMPLE          real double array of at least X*Y elements (with
%                      WITHCORRELATION 1; anything otherwise)
%     N                levelCount >= 0
%     PADDEDROWS       integer vector of at least N entries, each at least
%     PADDEDCOLUMNS    2H + 1: each level's padded image size
%     FIRSTKEPTROW     integer vectors of at least N entries: the first
%     FIRSTKEPTCOLUMN  kept row and column (>= 1) of each level
%     KEPTROWS         integer vectors of at least N entries, >= 0, the
%     KEPTCOLUMNS      kept positions ending inside the level
%     WIDENROWS        integer vectors of at least N entries, >= 0: the
%     WIDENCOLUMNS     zeros around each level's pooled maps
%     FLOORFRACTIONS   real double array of at least N elements, none NaN:
%                      each level's floor fraction
%     FLOORGROUPS      integer vector of at least N entries, >= 0: 0 for a
%                      level of one tile, the level's number for its tiles
%     SEARCHFRACTIONS  real double array of at least N elements: each
%                      level's search fraction, finite, whose region
%                      lies inside the widened maps (MATCH_SCORE's rule)
%     PADDEDLEVELS     cell array of N real double arrays, cell i of at
%                      least PADDEDROWS(i) * PADDEDCOLUMNS(i) elements
%     TEMPLATESCORES   cell array of N x A single arrays (cell i + N (a-1)),
%                      each of at least KEPTROWS(i) * KEPTCOLUMNS(i)
%                      elements. WRITTEN IN PLACE: their first elements
%                      get the kept scores; elements beyond are left alone.
%     CORRELATIONMAPS  cell arrays of N real double arrays, cell i of at
%     SPREADMAPS       least KEPTROWS(i) * KEPTCOLUMNS(i) elements.
%                      WRITTEN IN PLACE, alike.
%     FLOORTOPS        real double array of at least N elements, each NaN
%                      (no top given) or below +Inf
%     LARGESTMEANS     real double arrays of at least N elements. WRITTEN
%     USEDFRACTIONS    IN PLACE: their first N elements.
%
%   In-place output. The cells of TEMPLATESCORES, CORRELATIONMAPS and
%   SPREADMAPS, and LARGESTMEANS and USEDFRACTIONS, are written through
%   their data, and every variable that
%   shares that data sees the change (after B = A, writing B also changes
%   A). Allocate each one separately, with zeros; maps that share data with
%   each other or with an input are rejected.
%
%   Errors (identifier score_levels:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 42 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count, limit or flag is not a real numeric scalar
%     outOfRange       a scalar or a vector entry outside its range or not
%                      finite, a level with no pixel inside its border,
%                      kept positions past the level, widened maps past 32
%                      bits, a NaN floor fraction, an infinite top, or a
%                      search region outside the widened maps
%     wrongClass       an array or a cell not of the class above
%     tooSmall         too few elements in an array, a vector or a cell
%     missingCell      a cell array with too few cells
%     sharedData       an output shares its data with another or an input
%     notWritable      an output is one that Octave keeps in a compact form
%                      and hands over only as a copy: allocate it with zeros
%     tooLarge         the pooling's neighbourhood table cannot be held
%     outOfMemory      the memory for the transforms' plans or spectra, or
%                      the call's scratch, cannot be had
%
%   The plug-in is built where FFTW's single-precision library is found
%   (Debian: libfftw3-dev), and not in Windows builds; TEMPLATE_DETECT uses
%   it for levels scored whole when it is there, and the plug-ins one by one
%   otherwise.
%
%   Example:
%     See tests/octave/test_score_levels.m, which builds a level's padded
%     image and model as TEMPLATE_DETECT does and compares with the
%     plug-ins called one by one.
%
%   See also TEMPLATE_DETECT, ORIENTED_ENERGY, EQUALIZE_F32, SATURATE,
%   PEAK_POOL, MATCH_SCORE, WINDOW_STATISTICS.
error('score_levels:notBuilt', ...
      'score_levels is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) with FFTW (libfftw3-dev) installed, and add its output folder to the path.');
