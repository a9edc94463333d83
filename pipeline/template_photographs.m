function names = template_photographs()
%TEMPLATE_PHOTOGRAPHS  The packaged sample photographs that show no person.
%   NAMES = TEMPLATE_PHOTOGRAPHS() lists the file names, in DEFAULT_DATA_DIR,
%   of the sample photographs in which no face appears: TEMPLATE_LEARN
%   calibrates on them by default, and the example pipeline blends faces
%   into some of them.
  names = {'grass.png', 'gravel.png', 'brick.png', 'coins.png', 'moon.png', 'page.png', 'text.png', ...
           'coffee.png', 'chelsea.png', 'rocket.jpg', 'motorcycle_left.png', 'hubble_deep_field.jpg', ...
           'ihc.png', 'retina.jpg'};
end
