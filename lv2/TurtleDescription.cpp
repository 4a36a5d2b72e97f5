/*
 * Builds the text of the bundle's Turtle files as strings; nothing here touches the disk. Three
 * public functions each fill one stream from the port tables, a new EffectProgram and the
 * constants in Lv2Ports.h, through small writers that append one block each. The writers set the
 * punctuation that joins the blocks, so their order is part of the syntax: a port block ends with
 * a comma, and the last display port ends the plug-in's statement with a period.
 */
#include "lv2/TurtleDescription.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "lv2/Lv2Ports.h"

namespace {

// Shared by pluginTurtle and presetsTurtle; a term from a further vocabulary needs its prefix
// declared here first. manifestTurtle declares its own shorter set.
constexpr const char* kPrefixes =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:   <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Adds the angle brackets and escapes nothing, so the text must already be a valid URI. File names
// pass through here too and become references relative to the bundle.
std::string uri(const std::string& text) { return "<" + text + ">"; }

// The manifest and the presets file must name a preset identically, or a host can't join the two
// descriptions; both take the name from here. Program 0 gives the plug-in's URI followed by
// #program-0.
std::string presetUri(int program) { return uri(std::string(kLv2PluginUri) + "#program-" + std::to_string(program)); }

// A Turtle string literal.
std::string quoted(const std::string& text) {
    // Quotes and backslashes get a backslash in front, so a"b becomes "a\"b". Other characters are
    // copied unchanged, so the text must hold no line break, which this form of literal can't
    // span.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Statements end with a semicolon, even the last one, which Turtle allows before the closing
// bracket; the optional lines below can therefore be present or absent in any combination. The
// block ends with a comma, so another port has to follow.
void writeControlPort(std::ostringstream& out, const ParameterPort& port) {
    out << "    [\n"
        << "        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << port.index << " ;\n"
        << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
        << "        lv2:name " << quoted(port.name) << " ;\n"
        << "        rdfs:comment " << quoted(port.comment) << " ;\n"
        << "        lv2:default " << turtleNumber(port.defaultValue) << " ;\n"
        << "        lv2:minimum 0.0 ;\n"
        << "        lv2:maximum 1.0 ;\n";
    // A continuous port needs no property, since the range of 0 to 1 already describes a slider. A
    // hidden one is still declared, because its index must stay occupied.
    switch (port.style) {
    case PortStyle::toggle:
        out << "        lv2:portProperty lv2:toggled ;\n";
        break;
    case PortStyle::enumeration:
        out << "        lv2:portProperty lv2:enumeration ;\n";
        break;
    case PortStyle::hidden:
        out << "        lv2:portProperty pprops:notOnGUI ;\n";
        break;
    case PortStyle::continuous:
        break;
    }
    if (port.coefficientUnit)
        out << "        units:unit units:coef ;\n";
    // An enumeration depends on these points for its choices; a port with an empty list writes
    // nothing here.
    for (const ScalePoint& point : port.scalePoints)
        out << "        lv2:scalePoint [ rdfs:label " << quoted(point.label) << " ; rdf:value "
            << turtleNumber(point.value) << " ] ;\n";
    out << "    ] ,\n";
}

// The two flags choose the direction and the side: input true with left false gives the symbol
// "inRight", the name "Right In", the input group and the right designation. The symbol is built
// from the side's text, so rewording that text would rename a stored symbol.
void writeAudioPort(std::ostringstream& out, uint32_t index, bool input, bool left) {
    const std::string side = left ? "Left" : "Right";
    out << "    [\n"
        << "        a lv2:AudioPort, " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted((input ? "in" : "out") + side) << " ;\n"
        << "        lv2:name " << quoted(side + (input ? " In" : " Out")) << " ;\n"
        << "        pg:group " << uri(std::string(kLv2PluginUri) + (input ? "#input" : "#output")) << " ;\n"
        << "        lv2:designation " << (left ? "pg:left" : "pg:right") << "\n"
        << "    ] ,\n";
}

// An output only the plug-in's own UI reads.
void writeDisplayPort(std::ostringstream& out, const DisplayPort& port, bool last) {
    // No default is written, as this is an output. The optional connection lets a host without the
    // UI leave the port unconnected. The flag last selects the period that closes the whole
    // plug-in statement instead of the comma that continues the port list.
    out << "    [\n"
        << "        a lv2:OutputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << port.index << " ;\n"
        << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
        << "        lv2:name " << quoted(port.name) << " ;\n"
        << "        rdfs:comment " << quoted(port.comment) << " ;\n"
        << "        lv2:portProperty pprops:notOnGUI, lv2:connectionOptional"
        << (port.integer ? ", lv2:integer" : "") << " ;\n"
        << "        lv2:minimum " << turtleNumber(port.minimum) << " ;\n"
        << "        lv2:maximum " << turtleNumber(port.maximum) << "\n"
        << (last ? "    ] .\n" : "    ] ,\n");
}

// The UI, in the plug-in's file: a host that reads the plug-in's UIs has
// loaded it with them.
void writeUi(std::ostringstream& out) {
    // Begins a new subject, so the plug-in's statement must already be closed when this is called.
    out << "\n" << uri(kLv2UiUri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    rdfs:label \"Sondrel\" ;\n"
        << "    rdfs:comment \"The plug-in's panel; it reaches the plug-in only through its ports.\" ;\n"
        << "    lv2:requiredFeature ui:parent, ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize, ui:noUserResize, ui:touch ;\n"
        << "    lv2:extensionData ui:idleInterface ;\n"
        << "    ui:portNotification\n";
    // Asks the host to pass the display outputs to the UI as plain floats, found by symbol. The
    // final entry ends the UI's statement, so the table must not be empty.
    const std::vector<DisplayPort>& display = displayPorts();
    for (size_t i = 0; i < display.size(); ++i)
        out << "        [ ui:plugin " << uri(kLv2PluginUri) << " ; lv2:symbol " << quoted(display[i].symbol)
            << " ; ui:protocol ui:floatProtocol ]" << (i + 1 < display.size() ? " ,\n" : " .\n");
}

} // namespace

// Nine significant digits are enough to tell any two finite floats apart: 0.1f becomes
// 0.100000001. Text without a point or exponent gets a decimal part, so 1 becomes 1.0; the n in
// the search leaves inf and nan without one.
std::string turtleNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    // A Turtle integer would be read back as an integer: keep a decimal point.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

// Holds just what a host needs to discover the plug-in, its UI and the preset; the seeAlso lines
// lead to the rest. The results of pluginTurtle and presetsTurtle must therefore be stored under
// the file names given here.
std::string manifestTurtle() {
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << uri(kLv2PluginUri) << "\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary " << uri(kLv2BinaryName) << " ;\n"
        << "    rdfs:seeAlso <Sondrel.ttl> .\n\n"
        << uri(kLv2UiUri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary " << uri(kLv2UiBinaryName) << " ;\n"
        << "    rdfs:seeAlso <Sondrel.ttl> .\n\n"
        << presetUri(0) << "\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo " << uri(kLv2PluginUri) << " ;\n"
        << "    rdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

std::string pluginTurtle() {
    const std::string plugin = uri(kLv2PluginUri);
    std::ostringstream out;
    out << kPrefixes;
    // These group names must match the ones writeAudioPort refers to.
    out << uri(std::string(kLv2PluginUri) + "#input") << "\n"
        << "    a pg:StereoGroup, pg:InputGroup ;\n"
        << "    lv2:symbol \"input\" ;\n"
        << "    lv2:name \"Input\" .\n\n"
        << uri(std::string(kLv2PluginUri) + "#output") << "\n"
        << "    a pg:StereoGroup, pg:OutputGroup ;\n"
        << "    lv2:symbol \"output\" ;\n"
        << "    lv2:name \"Output\" .\n\n";
    // Opens one statement that runs through all the ports below. The URID map is only optional
    // because instantiate carries on without it, then with no MIDI or state.
    out << plugin << "\n"
        << "    a lv2:Plugin, lv2:PitchPlugin ;\n"
        << "    doap:name \"Sondrel\" ;\n"
        << "    doap:maintainer [ foaf:name \"Tessaly\" ] ;\n"
        << "    rdfs:comment \"Shifts the pitch and, independently, the formants of a mono or stereo signal.\" ;\n"
        << "    lv2:minorVersion 264 ;\n"
        << "    lv2:microVersion 0 ;\n"
        << "    lv2:optionalFeature urid:map, lv2:hardRTCapable ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui " << uri(kLv2UiUri) << " ;\n"
        << "    pg:mainInput " << uri(std::string(kLv2PluginUri) + "#input") << " ;\n"
        << "    pg:mainOutput " << uri(std::string(kLv2PluginUri) + "#output") << " ;\n"
        << "    lv2:port\n";
    // From here the ports follow in index order: parameters, audio, MIDI, latency, display
    // outputs.
    for (const ParameterPort& port : parameterPorts())
        writeControlPort(out, port);
    writeAudioPort(out, lv2Port::inLeft, true, true);
    writeAudioPort(out, lv2Port::inRight, true, false);
    writeAudioPort(out, lv2Port::outLeft, false, true);
    writeAudioPort(out, lv2Port::outRight, false, false);
    // The connection may be left out because takeMidi returns early when the port is null.
    out << "    [\n"
        << "        a lv2:InputPort, atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:portProperty lv2:connectionOptional ;\n"
        << "        lv2:index " << lv2Port::midiIn << " ;\n"
        << "        lv2:symbol \"midiIn\" ;\n"
        << "        lv2:name \"MIDI In\" ;\n"
        << "        rdfs:comment \"Notes play the shifter; pitch bend moves the pitch wheel.\"\n"
        << "    ] ,\n"
        << "    [\n"
        << "        a lv2:OutputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << lv2Port::latency << " ;\n"
        << "        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
        << "        units:unit units:frame ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 8192\n"
        << "    ] ,\n";
    // The display outputs have to come last, since only their writer can end the port list.
    const std::vector<DisplayPort>& display = displayPorts();
    for (size_t i = 0; i < display.size(); ++i)
        writeDisplayPort(out, display[i], i + 1 == display.size());
    writeUi(out);
    return out.str();
}

std::string presetsTurtle() {
    const EffectProgram fresh; // the program a new plug-in holds
    std::ostringstream out;
    out << kPrefixes;
    out << presetUri(0) << "\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo " << uri(kLv2PluginUri) << " ;\n"
        << "    rdfs:label " << quoted(fresh.name) << " ;\n"
        << "    lv2:port\n";
    // Index i picks both the port's symbol and the program's value, which works because a
    // parameter's port index is its parameter index. Parameters from kStoredParameters on are left
    // out of the preset.
    for (int i = 0; i < kStoredParameters; ++i) {
        out << "        [ lv2:symbol " << quoted(parameterPorts()[i].symbol) << " ; pset:value "
            << turtleNumber(fresh.value[i]) << " ]" << (i + 1 < kStoredParameters ? " ,\n" : " .\n");
    }
    return out.str();
}
