function [dets, info, features] = template_detect(model, image, varargin)
%TEMPLATE_DETECT  Find a learned template in a photograph at any scale and angle.
%   DETS = TEMPLATE_DETECT(MODEL, IMAGE) searches the whole of IMAGE (grey
%   X x Y or RGB X x Y x 3, class uint8, uint16, single or double, scaled by
%   class as TEMPLATE_LEARN scales examples) for the template MODEL that
%   TEMPLATE_LEARN made: over a pyramid of scales (the image resampled by
%   1/scale, responses computed once per scale and pooled with PEAK_POOL),
%   at every angle of 'rotations' (the template's elements turned, one
%   MATCH_SCORE call per scale and angle), at every position where the
%   template's box lies inside the image. The local maxima of the scores
%   above the threshold are candidates; non-maximum suppression keeps the
%   best of every group that overlaps.
%
%   DETS is an M x 7 double matrix, one detection per row, best first:
%     [x y width height angle scale score]
%   the box in pixels of IMAGE, x its column and y its row of the top-left
%   corner (MATLAB's bounding-box convention: the box of the single pixel
%   (1, 1) is [0.5 0.5 1 1]), width = scale * MODEL.size(2) and height =
%   scale * MODEL.size(1) (up to the rounding of the level's size), the
%   angle in radians at which the elements matched, the scale, and the
%   score. By default the score is the model's calibrated log-odds
%   (MODEL.scoring, fitted by TEMPLATE_LEARN against windows of its
%   background photographs): w1 * the template's score (the sum over the
%   elements of weight * pooled response - offset) + w2 * the window's
%   correlation with the mean example MODEL.appearance (the sum of the
%   picture times the window less its mean, over the window's norm) + w3,
%   -Inf for a window whose grey levels vary by less than
%   MODEL.scoring.minContrast (a standard deviation). It depends on the window alone, so the scores
%   of different photographs rank together and the threshold is the
%   model's. The box is the template's own box, not turned by the angle.
%   An image smaller than the model at every scale gives a 0 x 7 matrix.
%
%   [DETS, INFO] = TEMPLATE_DETECT(...) also returns the scales searched,
%   INFO.scales, and the seconds spent: INFO.scoring (every level's
%   resampling, filtering, equalization, pooling, template scores,
%   correlation and local maxima), INFO.candidates (the best maxima of
%   each score map as boxes, and the non-maximum suppression), INFO.total
%   (the whole call). [DETS, INFO, FEATURES] = TEMPLATE_DETECT(...) also gives,
%   for each detection, [template score, correlation, spread]: what the
%   calibration weighs.
%
%   DETS = TEMPLATE_DETECT(MODEL, IMAGE, 'name', value, ...) sets:
%     'scales'         the object sizes to look for, as multiples of the
%                      model's working size; default [] covers objects
%                      from half the examples' size (MODEL.exampleSize) to
%                      four times it in steps of 2^(1/4) (2^(k/4) for whole
%                      k), but never below a third of the working size,
%                      where the photograph would be enlarged more than 3
%                      times; in every case clipped to the scales at which
%                      the model fits
%     'rotations'      angles in radians (0), within +-2 pi; a positive
%                      angle finds the object turned anticlockwise on the
%                      screen. Angles are best chosen as multiples of
%                      pi / MODEL.O, the step at which elements turn
%     'threshold'      smallest score kept (default MODEL.threshold,
%                      chosen when the model was learned; 4 with
%                      'normalize' true)
%     'normalize'      false (the default): calibrated scores. true: each
%                      score map standardised on its own (less its mean,
%                      over its standard deviation) with 'appearance' times
%                      the standardised correlation added, so that every
%                      photograph's best windows stand out from the rest of
%                      it, an object or not; scores then do not compare
%                      across photographs
%     'appearance'     weight of the correlation in the standardised score
%                      (0.5; 0 for the template's score alone; used with
%                      'normalize' true only)
%     'overlap'        boxes whose intersection over union exceeds this are
%                      suppressed in favour of the better one (0.3)
%     'inside'         so are boxes of which more than this fraction of the
%                      area lies inside a better one (0.7; 1 for none): a
%                      part of an object found at a smaller scale
%     'maxDetections'  at most this many detections (50; Inf for all)
%     'tileSize'       each level's positions are scored in tiles of at
%                      most this many positions a side (1024; Inf for
%                      whole levels) with the overlap every stage needs,
%                      so that memory is bounded by the tile, not by the
%                      photograph; the detections are those of whole
%                      levels up to rounding (the tiles' FFTs and the
%                      equalization's single-precision running sums are
%                      taken over other extents)
%
%   A model learned without a calibration (no MODEL.scoring) scores
%   windows by the template's score alone, its threshold
%   MODEL.scoreThreshold.
%
%   Example:
%     load('face_model.mat', 'model');
%     img = imread('group.jpg');
%     dets = template_detect(model, img, 'rotations', [-pi/8 0 pi/8]);
%     imwrite(template_draw(model, img, dets), 'group_faces.png');
%
%   Errors (template_detect:<reason>): badModel (not a template_learn
%   model, or a field missing or out of its range, named with what it
%   must be), badImage, tooLarge (more pixels than TEMPLATE_PIXEL_LIMIT,
%   2^28, refused before any work), unknownOption, badOptions, badOption
%   (angles beyond 2 pi among them: they are taken for degrees).
%
%   See also TEMPLATE_LEARN, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   PEAK_POOL, MATCH_SCORE.
  caller = 'template_detect';
  clock0 = tic;
  template_check_model(model, caller);
  check_pixel_count(image, caller);
  image = gray_image(image, caller, 'IMAGE');
  [search, opts] = detect_search(model, caller, varargin);
  scales = detect_scales(model, opts.scales, size(image));
  [dets, features, info] = search_scenes(model, search, opts, {image}, {scales});
  dets = dets{1};
  features = features{1};
  info.total = toc(clock0);
end

function check_pixel_count(image, caller)
  % A photograph too large to be held is refused before it is converted,
  % from its size alone.
  pixels = size(image, 1) * size(image, 2);
  if pixels > template_pixel_limit()
    error([caller ':tooLarge'], ['%s: IMAGE has %d x %d pixels, more than the %d (%.0f megapixels) that can be held; ' ...
          'cut it into parts or shrink it first'], caller, size(image, 1), size(image, 2), template_pixel_limit(), template_pixel_limit() / 1e6);
  end
end
