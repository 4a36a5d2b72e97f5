-- A new session with one bus: Ardour's SinGen plays 441 Hz into Sondrel
-- (LV2), pitch wheel at +7 semitones. Saved once the engine has run it.
-- Session folder from SONDREL_SESSION_DIR; the session is named "sondrel".
AudioEngine:set_backend ("None (Dummy)", "", "")
local dir = os.getenv ("SONDREL_SESSION_DIR")
assert (create_session (dir, "sondrel", 44100), "cannot create the session")
local bus = Session:new_audio_route (2, 2, nil, 1, "Tone", ARDOUR.PresentationInfo.Flag.AudioBus,
                                     ARDOUR.PresentationInfo.max_order):front ()
local tone = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
assert (not tone:isnil (), "no SinGen")
bus:add_processor_by_index (tone, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (tone, 0, 441)
ARDOUR.LuaAPI.set_processor_param (tone, 1, -6)
local sondrel = ARDOUR.LuaAPI.new_plugin (Session, "urn:tessaly:sondrel", ARDOUR.PluginType.LV2, "")
assert (not sondrel:isnil (), "Ardour did not find urn:tessaly:sondrel")
bus:add_processor_by_index (sondrel, 1, nil, true)
assert (ARDOUR.LuaAPI.set_processor_param (sondrel, 0, 19 / 24))
ARDOUR.LuaAPI.wait_for_process_callback (20, 5000)
Session:save_state ("", false, false, false, false, false)
close_session ()
