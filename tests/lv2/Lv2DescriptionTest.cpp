// The installed Sondrel.lv2 as a host reads it through lilv: the parameter
// ports carry the parameter table's names, defaults and ranges with the
// presentation hosts use (toggles, menus, scale points), the audio, MIDI and
// latency ports are there, the display outputs stay off generic UIs, the
// plug-in's own UI is an X11 UI in the bundle, and the program is a preset.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>

#include <filesystem>

#include <map>
#include <string>

#include "engine/EffectProgram.h"
#include "plugin/ParameterNames.h"
#include "tests/lv2/Lv2Host.h"

namespace {

// A lilv node owned for one scope.
struct Node {
    // The node is freed exactly once, at the end of the scope. Copying is deleted because two
    // owners would free the same node twice. The conversion operator lends the pointer to lilv
    // calls without giving up ownership.
    LilvNode* node;
    explicit Node(LilvNode* n) : node(n) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    operator const LilvNode*() const { return node; }
};

// Returning by value works although Node cannot be copied, because C++17 builds the result
// directly in the caller's variable.
Node uriNode(const char* uri) { return Node(lilv_new_uri(lv2World().world, uri)); }

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. The failure is recorded here, and each caller still has to stop on a null
// result.
const LilvPlugin* sondrel() {
    const LilvPlugin* plugin = lv2World().sondrel;
    EXPECT_NE(plugin, nullptr) << "no " << kLv2PluginUri << " on LV2_PATH";
    return plugin;
}

bool hasProperty(const LilvPlugin* plugin, const LilvPort* port, const char* uri) {
    Node property = uriNode(uri);
    return lilv_port_has_property(plugin, port, property);
}

// Collects a port's scale points as value and label. The labels are copied into strings because
// the points belong to the collection that is freed at the end. Two points with the same value
// would leave one entry holding the later label.
std::map<float, std::string> scalePoints(const LilvPlugin* plugin, const LilvPort* port) {
    std::map<float, std::string> points;
    LilvScalePoints* all = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH(scale_points, i, all) {
        const LilvScalePoint* point = lilv_scale_points_get(all, i);
        points[lilv_node_as_float(lilv_scale_point_get_value(point))] =
            lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(all);
    return points;
}

TEST(Lv2Description, ComesFromTheInstalledBundle) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
    EXPECT_NE(bundle.find(SONDREL_LV2_INSTALLED_BUNDLE), std::string::npos) << bundle;
    // The name is a new node that the caller must free, hence the owner. The bundle URI and the
    // class URI belong to the plug-in and its class, and must not be freed here.
    Node name(lilv_plugin_get_name(plugin));
    EXPECT_STREQ(lilv_node_as_string(name), "Sondrel");
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin), static_cast<uint32_t>(lv2Port::count));
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), LV2_CORE__PitchPlugin);
}

TEST(Lv2Description, ParameterPortsFollowTheParameterTable) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    const EffectProgram fresh;
    Node control = uriNode(LV2_CORE__ControlPort), input = uriNode(LV2_CORE__InputPort);
    for (const ParameterPort& table : parameterPorts()) {
        SCOPED_TRACE("parameter " + std::to_string(table.index));
        // The table index serves as the port index too, so parameter 3 has to be port 3 of the
        // plug-in.
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(table.index));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), table.symbol);
        Node name(lilv_port_get_name(plugin, port));
        EXPECT_STREQ(lilv_node_as_string(name), parameterName(table.index));

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        // lilv leaves a node null when the description lacks that value, so all three are tested
        // before they are read. They are new nodes, freed by hand once the values have been
        // compared.
        ASSERT_TRUE(def && min && max);
        // A fresh program holds the first kStoredParameters values only. The test on the index
        // keeps the read inside the array, and any parameter beyond it is expected to default to
        // 0.
        const float expectedDefault = table.index < kStoredParameters ? fresh.value[table.index] : 0.0f;
        EXPECT_EQ(lilv_node_as_float(def), expectedDefault);
        EXPECT_EQ(lilv_node_as_float(min), 0.0f);
        EXPECT_EQ(lilv_node_as_float(max), 1.0f);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);

        // Comparing two booleans checks both directions: the property must be there for the
        // matching style and absent for every other one.
        EXPECT_EQ(hasProperty(plugin, port, LV2_CORE__toggled), table.style == PortStyle::toggle);
        EXPECT_EQ(hasProperty(plugin, port, LV2_CORE__enumeration), table.style == PortStyle::enumeration);
        EXPECT_EQ(hasProperty(plugin, port, LV2_PORT_PROPS__notOnGUI), table.style == PortStyle::hidden);
        // Parameters without scale points leave this map empty, so the comparison also fails when
        // the description offers points that the table does not have.
        std::map<float, std::string> expectedPoints;
        for (const ScalePoint& p : table.scalePoints)
            expectedPoints[p.value] = p.label;
        EXPECT_EQ(scalePoints(plugin, port), expectedPoints);
    }
}

TEST(Lv2Description, SwitchesAreTogglesAndMenusShowTheirEntries) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    for (int toggle : {7, 10, 11, 16, 17, 18})
        EXPECT_TRUE(hasProperty(plugin, lilv_plugin_get_port_by_index(plugin, toggle), LV2_CORE__toggled)) << toggle;

    // Each entry's value is exactly the value the editor's menu stores.
    struct Entry {
        int index;
        float value;
        const char* label;
    };
    // Values are written as the fractions that produce them. For parameter 8, step 24 of 49 lies
    // 24 semitones above C2, which is C4, and step 37 is C#5. Some labels are split into two
    // literals because a hex escape takes in every hex digit that follows, so the "1" of "12"
    // would otherwise join it.
    const Entry entries[] = {
        {6, 0.0f, "\xC2\xB1" "1 semitone"},   {6, 5.0f / 7.0f, "\xC2\xB1" "12 semitones"},
        {6, 6.0f / 7.0f, "\xC2\xB1" "24 semitones"}, {8, 0.0f, "C2"},
        {8, 24.0f / 49.0f, "C4"},             {8, 37.0f / 49.0f, "C#5"},
        {8, 48.0f / 49.0f, "C6"},             {9, 0.1875f, "0 semitones"},
        {9, 0.09375f, "-12 semitones"},       {1, 0.5f, "50 %"},
    };
    for (const Entry& e : entries) {
        auto points = scalePoints(plugin, lilv_plugin_get_port_by_index(plugin, e.index));
        // The lookup needs exactly the same float, not a near one, so the text in the description
        // must read back to the same bits as the fraction. Checking the count first also keeps
        // operator[] from adding an empty label for a missing value.
        ASSERT_EQ(points.count(e.value), 1u) << e.index << " " << e.value;
        EXPECT_EQ(points[e.value], e.label);
    }
    // The steps are k/7 and k/49 with k starting at 0, so the last entries sit at 6/7 and 48/49
    // and none lies at 1.
    EXPECT_EQ(scalePoints(plugin, lilv_plugin_get_port_by_index(plugin, 6)).size(), 7u);
    EXPECT_EQ(scalePoints(plugin, lilv_plugin_get_port_by_index(plugin, 8)).size(), 49u);
}

TEST(Lv2Description, AudioMidiAndLatencyPorts) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    Node audio = uriNode(LV2_CORE__AudioPort), input = uriNode(LV2_CORE__InputPort),
         output = uriNode(LV2_CORE__OutputPort), atomPort = uriNode(LV2_ATOM__AtomPort),
         midiEvent = uriNode(LV2_MIDI__MidiEvent), control = uriNode(LV2_CORE__ControlPort);
    for (uint32_t p : {lv2Port::inLeft, lv2Port::inRight}) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, audio) && lilv_port_is_a(plugin, port, input)) << p;
    }
    for (uint32_t p : {lv2Port::outLeft, lv2Port::outRight}) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, audio) && lilv_port_is_a(plugin, port, output)) << p;
    }
    const LilvPort* midi = lilv_plugin_get_port_by_index(plugin, lv2Port::midiIn);
    EXPECT_TRUE(lilv_port_is_a(plugin, midi, atomPort) && lilv_port_is_a(plugin, midi, input));
    EXPECT_TRUE(lilv_port_supports_event(plugin, midi, midiEvent));

    // The port index means something only when the plug-in declares a latency port, so this check
    // has to stop the test before the index is read.
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), static_cast<uint32_t>(lv2Port::latency));
    const LilvPort* latency = lilv_plugin_get_port_by_index(plugin, lv2Port::latency);
    EXPECT_TRUE(lilv_port_is_a(plugin, latency, control) && lilv_port_is_a(plugin, latency, output));
}

TEST(Lv2Description, DisplayOutputsFollowTheLatencyAndStayOffGenericUis) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    Node control = uriNode(LV2_CORE__ControlPort), output = uriNode(LV2_CORE__OutputPort);
    // The display ports fill the index range from firstDisplay up to count, so the table must have
    // one row for each index in it.
    ASSERT_EQ(displayPorts().size(), size_t(lv2Port::count - lv2Port::firstDisplay));
    EXPECT_EQ(lv2Port::firstDisplay, lv2Port::latency + 1u) << "after every earlier port";
    for (const DisplayPort& table : displayPorts()) {
        SCOPED_TRACE(table.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, table.index);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, output));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), table.symbol);
        EXPECT_TRUE(hasProperty(plugin, port, LV2_PORT_PROPS__notOnGUI));
        // An optional connection lets a host load the plug-in and leave these ports unconnected.
        EXPECT_TRUE(hasProperty(plugin, port, LV2_CORE__connectionOptional));
    }
}

TEST(Lv2Description, TheUiIsAnX11UiInTheBundleWithIdleAndParent) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    // The UI belongs to the collection, so `uis` must stay alive until the last use of `ui` and is
    // freed at the end of the test.
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kLv2UiUri);
    Node x11 = uriNode(LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    // lilv returns null for anything that is not a file URI, and a std::string must not be built
    // from null. Otherwise the path is allocated by lilv, so it is copied before lilv_free
    // releases it.
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    const std::string binary = path ? path : "";
    lilv_free(path);
    EXPECT_NE(binary.find(SONDREL_LV2_INSTALLED_BUNDLE), std::string::npos) << binary;
    EXPECT_TRUE(std::filesystem::exists(binary)) << binary;

    // What a host reads before it loads the UI.
    LilvWorld* world = lv2World().world;
    Node required = uriNode(LV2_CORE__requiredFeature), extension = uriNode(LV2_CORE__extensionData),
         notification = uriNode(LV2_UI__portNotification), symbol = uriNode(LV2_CORE__symbol);
    // Gathers the objects of all statements that have the UI as subject and the given predicate,
    // counted by their text. It asks the world directly, because the LilvUI calls used above do
    // not cover these properties.
    auto objects = [&](const LilvNode* predicate) {
        std::map<std::string, int> found;
        LilvNodes* nodes = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), predicate, nullptr);
        LILV_FOREACH(nodes, i, nodes) ++found[lilv_node_as_string(lilv_nodes_get(nodes, i))];
        lilv_nodes_free(nodes);
        return found;
    };
    const auto features = objects(required);
    EXPECT_EQ(features.count(LV2_UI__parent), 1u);
    EXPECT_EQ(features.count(LV2_UI__idleInterface), 1u);
    EXPECT_EQ(objects(extension).count(LV2_UI__idleInterface), 1u);
    // Every display output is notified to the UI.
    std::map<std::string, int> notified;
    LilvNodes* entries = lilv_world_find_nodes(world, lilv_ui_get_uri(ui), notification, nullptr);
    LILV_FOREACH(nodes, i, entries) {
        // Each notification entry is a node of its own that names its port through lv2:symbol. The
        // result is null when the entry has no symbol, and lilv_node_free accepts null.
        LilvNode* name = lilv_world_get(world, lilv_nodes_get(entries, i), symbol, nullptr);
        if (name) ++notified[lilv_node_as_string(name)];
        lilv_node_free(name);
    }
    lilv_nodes_free(entries);
    // A symbol that was never seen reads as 0 from the map and a repeated one as 2 or more, so
    // both a missing and a duplicate notification fail.
    for (const DisplayPort& table : displayPorts()) EXPECT_EQ(notified[table.symbol], 1) << table.symbol;
    lilv_uis_free(uis);
}

// The callback finds its target through this pointer. It has to be set before
// lilv_state_emit_port_values runs, and is cleared afterwards because the map is local to the
// test.
std::map<std::string, float>* collectedValues = nullptr;
void collectPortValue(const char* symbol, void*, const void* value, uint32_t size, uint32_t) {
    // A value of any other size is skipped rather than misread as a float. A port lost this way
    // shows up in the test as a wrong number of values.
    if (size == sizeof(float))
        (*collectedValues)[symbol] = *static_cast<const float*>(value);
}

TEST(Lv2Description, TheProgramIsAPreset) {
    const LilvPlugin* plugin = sondrel();
    ASSERT_NE(plugin, nullptr);
    Node presetClass = uriNode(LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    ASSERT_EQ(lilv_nodes_size(presets), 1u);
    const LilvNode* preset = lilv_nodes_get(presets, lilv_nodes_begin(presets));
    // The plug-in's data may do no more than point to the preset. Loading the resource reads the
    // preset's own file, which holds the label and port values needed to build the state.
    lilv_world_load_resource(lv2World().world, preset);

    UridMap urids;
    LilvState* state =
        lilv_state_new_from_world(lv2World().world, static_cast<LV2_URID_Map*>(urids.feature()->data), preset);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(lilv_state_get_label(state), "Default");
    std::map<std::string, float> values;
    collectedValues = &values;
    lilv_state_emit_port_values(state, collectPortValue, nullptr);
    collectedValues = nullptr;
    const EffectProgram fresh;
    // The exact count means that the preset stores the stored parameters and nothing else, so a
    // value for any further port would fail here.
    ASSERT_EQ(values.size(), static_cast<size_t>(kStoredParameters));
    for (int i = 0; i < kStoredParameters; ++i)
        EXPECT_EQ(values[parameterPorts()[i].symbol], fresh.value[i]) << i;
    lilv_state_free(state);
    lilv_nodes_free(presets);
}

} // namespace
