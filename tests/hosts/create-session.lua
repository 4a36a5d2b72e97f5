-- Creates the host test's Ardour session (run by ardour7-lua, headless, on
-- Ardour's "None (Dummy)" engine):
--   a one-second tone bounced from Ardour's own sine generator into a stereo
--   region, placed half a second into the timeline on two stereo tracks;
--   "Shifted": Sondrel with its pitch wheel set, panned hard left (its left
--   output alone reaches the left side of the master bus);
--   "Dry": Sondrel with Mix 0 (the input delayed by the plug-in's latency),
--   panned hard right.
-- Arguments: SESSION-DIR SAMPLE-RATE TONE-HZ PITCH-WHEEL-VALUE
-- Prints "source PATH" (the tone's left channel file) and "created".
local dir, rate, hz, pitchValue = arg[1], tonumber (arg[2]), tonumber (arg[3]), tonumber (arg[4])
assert (create_session (dir, "sondrel", rate), "cannot create a session in " .. dir)
local noGroup = PBD.GroupControlDisposition.NoGroup

local function stereoTrack (name)
  local tracks = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true)
  assert (tracks:size () == 1, "cannot add the track " .. name)
  return tracks:front ()
end
local shifted, dry = stereoTrack ("Shifted"), stereoTrack ("Dry")

-- The tone: Ardour's sine generator on the first track, bounced to a region.
local generator = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
assert (not generator:isnil (), "Ardour's SinGen generator is missing")
assert (shifted:add_processor_by_index (generator, 0, nil, true) == 0)
ARDOUR.LuaAPI.set_processor_param (generator, 0, hz)
ARDOUR.LuaAPI.set_processor_param (generator, 1, -6) -- dB
-- The generator glides to its level; a first bounce takes it there, so the
-- tone itself starts at its full level.
shifted:bounce_range (0, 4 * rate, ARDOUR.InterThreadInfo (), shifted:main_outs (), false, "warm-up")
local tone = shifted:bounce_range (0, rate, ARDOUR.InterThreadInfo (), shifted:main_outs (), false, "tone")
assert (not tone:isnil (), "the bounce made no region")
shifted:remove_processor (generator, nil, true)
-- Without fades the tracks play the file exactly as it is.
tone:to_audioregion ():set_fade_in_active (false)
tone:to_audioregion ():set_fade_out_active (false)

for i, track in ipairs {shifted, dry} do
  local region = i == 1 and tone or ARDOUR.RegionFactory.clone_region (tone, true, false)
  track:playlist ():add_region (region, Temporal.timepos_t (rate // 2), 1, false, 0, 0, false)
  local sondrel = ARDOUR.LuaAPI.new_plugin (Session, "Sondrel", ARDOUR.PluginType.LXVST, "")
  assert (not sondrel:isnil (), "Ardour does not know the plug-in Sondrel (scanned? LXVST_PATH?)")
  assert (track:add_processor_by_index (sondrel, 0, nil, true) == 0, "cannot insert Sondrel")
end
-- Each track to one side of the master bus. Ardour gives a stereo track a
-- balance panner: hard left passes the left channel alone, hard right the
-- right one. (A width control, where a panner has one, goes to 0.)
for i, track in ipairs {shifted, dry} do
  local azimuth, width = track:pan_azimuth_control (), track:pan_width_control ()
  assert (not azimuth:isnil (), track:name () .. " has no panner")
  azimuth:set_value (i == 1 and 0 or 1, noGroup)
  if not width:isnil () then width:set_value (0, noGroup) end
end
assert (ARDOUR.LuaAPI.set_processor_param (shifted:nth_plugin (0), 0, pitchValue), "cannot set the pitch wheel")
assert (ARDOUR.LuaAPI.set_processor_param (dry:nth_plugin (0), 1, 0), "cannot set Mix")

print ("source " .. tone:source (0):to_filesource ():path ())
assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
close_session ()
print ("created")
