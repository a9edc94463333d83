function names = background_photographs()
%BACKGROUND_PHOTOGRAPHS  The packaged sample photographs that TEMPLATE_LEARN calibrates on by default.
%   NAMES = BACKGROUND_PHOTOGRAPHS() lists the file names, in DEFAULT_DATA_DIR,
%   of the sample photographs that hold none of the objects a user is
%   likely to look for (no people or faces, animals, coins, text, cups or
%   vehicles): brick, grass and gravel textures, the moon's surface, the
%   Hubble deep field, a stained tissue section and a launch pad at dusk.
  names = {'brick.png', 'grass.png', 'gravel.png', 'moon.png', 'hubble_deep_field.jpg', 'ihc.png', 'rocket.jpg'};
end
