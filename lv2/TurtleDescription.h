#pragma once
// The Turtle files of the Sondrel.lv2 bundle, written from the port table
// (Lv2Ports.h): the manifest, the plug-in's description (with its UI's) and
// its presets (the program, as a preset). The build runs this once per build; nothing is
// copied by hand. Pure; any thread.

#include <string>

std::string manifestTurtle();
std::string pluginTurtle();
std::string presetsTurtle();

// A float as a Turtle number that reads back as the same float.
std::string turtleNumber(float value);
