-- Loads the session "sondrel" from SONDREL_SESSION_DIR, prints Sondrel's
-- pitch wheel and Mix as Ardour holds them, moves the pitch wheel to +3
-- semitones, runs the engine and saves the session as the snapshot "reloaded".
AudioEngine:set_backend ("None (Dummy)", "", "")
local dir = os.getenv ("SONDREL_SESSION_DIR")
assert (load_session (dir, "sondrel"), "cannot load the session")
local found = false
for route in Session:get_routes ():iter () do
  local i = 0
  while true do
    local proc = route:nth_plugin (i)
    if proc:isnil () then break end
    if proc:display_name () == "Sondrel" then
      found = true
      print ("pitchWheel", ARDOUR.LuaAPI.get_processor_param (proc, 0, true))
      print ("mix", ARDOUR.LuaAPI.get_processor_param (proc, 1, true))
      assert (ARDOUR.LuaAPI.set_processor_param (proc, 0, 15 / 24))
    end
    i = i + 1
  end
end
assert (found, "no Sondrel in the reloaded session")
ARDOUR.LuaAPI.wait_for_process_callback (20, 5000)
Session:save_state ("reloaded", false, false, false, false, false)
close_session ()
