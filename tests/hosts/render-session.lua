-- Loads the host test's session in a fresh ardour7-lua process, prints what
-- came back of both Sondrel instances (their 20 parameter values as the
-- plug-in reports them) and the latency Ardour reads from them, then exports
-- the first SECONDS of the timeline as a 32-bit float WAV (none for 0).
-- Arguments: SESSION-DIR OUTPUT-DIR SECONDS
-- Prints "parameters TRACK v0 .. v19", "latency TRACK SAMPLES", "rendered PATH".
local dir, outDir, seconds = arg[1], arg[2], tonumber (arg[3])
assert (load_session (dir, "sondrel"), "cannot load the session in " .. dir)
for _, name in ipairs {"Shifted", "Dry"} do
  local track = Session:route_by_name (name)
  assert (not track:isnil (), "the session has no track " .. name)
  local sondrel = track:nth_plugin (0)
  assert (not sondrel:isnil () and sondrel:display_name () == "Sondrel", name .. " has lost its plug-in")
  local line = "parameters " .. name
  for i = 0, 19 do
    line = line .. string.format (" %.9g", ARDOUR.LuaAPI.get_processor_param (sondrel, i))
  end
  print (line)
  print ("latency " .. name .. " " .. sondrel:signal_latency ())
end

if seconds > 0 then
  local export = Session:simple_export ()
  export:set_name ("render")
  export:set_folder (outDir)
  export:set_range (0, math.floor (seconds * Session:nominal_sample_rate ()))
  -- The preset the test put in the user's export folder: 32-bit float WAV at the session rate.
  assert (export:set_preset ("3a9a0dc3-5a1d-4b55-9a1e-3ac5d01f1a6e"), "the float WAV export preset is missing")
  assert (export:run_export (), "the export failed")
end
close_session ()
print ("rendered")
