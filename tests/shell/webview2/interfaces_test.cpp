// The declared WebView2 interfaces against the WebView2 interface facts: every (interface, method,
// slot) row below is copied from the facts' tables (derived interfaces with their parents' slots
// first), and every IID from its IID table. A slot moved, added or dropped in the declarations fails
// here even where no static_assert guards it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "shell/webview2/interfaces.hpp"

using namespace quill::shell::webview2;

namespace {

// One row of the expected layout: the place of a method in an interface's function table. A COM
// call goes through the table by position and not by name, so a declaration with two methods
// swapped still compiles and then calls the wrong function. Slots count from zero and IUnknown
// takes 0 to 2 (QueryInterface, AddRef, Release), which is why the first method of each interface
// below is at 3.
struct FactSlot {
    // The key that ties a row to its declaration. It is compared as exact text with
    // DeclaredInterface::name and also groups the rows when they are counted, so a misspelt name
    // shows up as a missing interface.
    std::string_view interface_name;
    // Compared as exact text with DeclaredSlot::method. A property appears as separate get_ and
    // put_ rows and an event as add_ and remove_ rows, because each accessor takes a slot of its
    // own.
    std::string_view method;
    // Position in the whole table, inherited methods included, and not the position among the
    // methods the interface itself adds. get_DefaultBackgroundColor is the first method
    // ICoreWebView2Controller2 adds, yet its slot is 26, after 3 for IUnknown and 23 for
    // ICoreWebView2Controller.
    std::size_t slot;
};

// The tests need the rows of an interface to be complete, because their number is also the
// expected method count. A derived interface therefore repeats its parent's rows under its own
// name: ICoreWebView2Settings has 18 rows (3 to 20), ICoreWebView2Settings2 has 20 (3 to 22) and
// ICoreWebView2Settings3 has 22 (3 to 24). A method added to a parent has to be entered for each
// interface derived from it. The order of the rows does not matter, since they are looked up and
// grouped by name.
constexpr FactSlot kFactSlots[] = {
    {"ICoreWebView2Environment", "CreateCoreWebView2Controller", 3},
    {"ICoreWebView2Environment", "CreateWebResourceResponse", 4},
    {"ICoreWebView2Environment", "get_BrowserVersionString", 5},
    {"ICoreWebView2Environment", "add_NewBrowserVersionAvailable", 6},
    {"ICoreWebView2Environment", "remove_NewBrowserVersionAvailable", 7},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", "Invoke", 3},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", "Invoke", 3},
    {"ICoreWebView2Controller", "get_IsVisible", 3},
    {"ICoreWebView2Controller", "put_IsVisible", 4},
    {"ICoreWebView2Controller", "get_Bounds", 5},
    {"ICoreWebView2Controller", "put_Bounds", 6},
    {"ICoreWebView2Controller", "get_ZoomFactor", 7},
    {"ICoreWebView2Controller", "put_ZoomFactor", 8},
    {"ICoreWebView2Controller", "add_ZoomFactorChanged", 9},
    {"ICoreWebView2Controller", "remove_ZoomFactorChanged", 10},
    {"ICoreWebView2Controller", "SetBoundsAndZoomFactor", 11},
    {"ICoreWebView2Controller", "MoveFocus", 12},
    {"ICoreWebView2Controller", "add_MoveFocusRequested", 13},
    {"ICoreWebView2Controller", "remove_MoveFocusRequested", 14},
    {"ICoreWebView2Controller", "add_GotFocus", 15},
    {"ICoreWebView2Controller", "remove_GotFocus", 16},
    {"ICoreWebView2Controller", "add_LostFocus", 17},
    {"ICoreWebView2Controller", "remove_LostFocus", 18},
    {"ICoreWebView2Controller", "add_AcceleratorKeyPressed", 19},
    {"ICoreWebView2Controller", "remove_AcceleratorKeyPressed", 20},
    {"ICoreWebView2Controller", "get_ParentWindow", 21},
    {"ICoreWebView2Controller", "put_ParentWindow", 22},
    {"ICoreWebView2Controller", "NotifyParentWindowPositionChanged", 23},
    {"ICoreWebView2Controller", "Close", 24},
    {"ICoreWebView2Controller", "get_CoreWebView2", 25},
    {"ICoreWebView2Controller2", "get_IsVisible", 3},
    {"ICoreWebView2Controller2", "put_IsVisible", 4},
    {"ICoreWebView2Controller2", "get_Bounds", 5},
    {"ICoreWebView2Controller2", "put_Bounds", 6},
    {"ICoreWebView2Controller2", "get_ZoomFactor", 7},
    {"ICoreWebView2Controller2", "put_ZoomFactor", 8},
    {"ICoreWebView2Controller2", "add_ZoomFactorChanged", 9},
    {"ICoreWebView2Controller2", "remove_ZoomFactorChanged", 10},
    {"ICoreWebView2Controller2", "SetBoundsAndZoomFactor", 11},
    {"ICoreWebView2Controller2", "MoveFocus", 12},
    {"ICoreWebView2Controller2", "add_MoveFocusRequested", 13},
    {"ICoreWebView2Controller2", "remove_MoveFocusRequested", 14},
    {"ICoreWebView2Controller2", "add_GotFocus", 15},
    {"ICoreWebView2Controller2", "remove_GotFocus", 16},
    {"ICoreWebView2Controller2", "add_LostFocus", 17},
    {"ICoreWebView2Controller2", "remove_LostFocus", 18},
    {"ICoreWebView2Controller2", "add_AcceleratorKeyPressed", 19},
    {"ICoreWebView2Controller2", "remove_AcceleratorKeyPressed", 20},
    {"ICoreWebView2Controller2", "get_ParentWindow", 21},
    {"ICoreWebView2Controller2", "put_ParentWindow", 22},
    {"ICoreWebView2Controller2", "NotifyParentWindowPositionChanged", 23},
    {"ICoreWebView2Controller2", "Close", 24},
    {"ICoreWebView2Controller2", "get_CoreWebView2", 25},
    {"ICoreWebView2Controller2", "get_DefaultBackgroundColor", 26},
    {"ICoreWebView2Controller2", "put_DefaultBackgroundColor", 27},
    {"ICoreWebView2", "get_Settings", 3},
    {"ICoreWebView2", "get_Source", 4},
    {"ICoreWebView2", "Navigate", 5},
    {"ICoreWebView2", "NavigateToString", 6},
    {"ICoreWebView2", "add_NavigationStarting", 7},
    {"ICoreWebView2", "remove_NavigationStarting", 8},
    {"ICoreWebView2", "add_ContentLoading", 9},
    {"ICoreWebView2", "remove_ContentLoading", 10},
    {"ICoreWebView2", "add_SourceChanged", 11},
    {"ICoreWebView2", "remove_SourceChanged", 12},
    {"ICoreWebView2", "add_HistoryChanged", 13},
    {"ICoreWebView2", "remove_HistoryChanged", 14},
    {"ICoreWebView2", "add_NavigationCompleted", 15},
    {"ICoreWebView2", "remove_NavigationCompleted", 16},
    {"ICoreWebView2", "add_FrameNavigationStarting", 17},
    {"ICoreWebView2", "remove_FrameNavigationStarting", 18},
    {"ICoreWebView2", "add_FrameNavigationCompleted", 19},
    {"ICoreWebView2", "remove_FrameNavigationCompleted", 20},
    {"ICoreWebView2", "add_ScriptDialogOpening", 21},
    {"ICoreWebView2", "remove_ScriptDialogOpening", 22},
    {"ICoreWebView2", "add_PermissionRequested", 23},
    {"ICoreWebView2", "remove_PermissionRequested", 24},
    {"ICoreWebView2", "add_ProcessFailed", 25},
    {"ICoreWebView2", "remove_ProcessFailed", 26},
    {"ICoreWebView2", "AddScriptToExecuteOnDocumentCreated", 27},
    {"ICoreWebView2", "RemoveScriptToExecuteOnDocumentCreated", 28},
    {"ICoreWebView2", "ExecuteScript", 29},
    {"ICoreWebView2", "CapturePreview", 30},
    {"ICoreWebView2", "Reload", 31},
    {"ICoreWebView2", "PostWebMessageAsJson", 32},
    {"ICoreWebView2", "PostWebMessageAsString", 33},
    {"ICoreWebView2", "add_WebMessageReceived", 34},
    {"ICoreWebView2", "remove_WebMessageReceived", 35},
    {"ICoreWebView2", "CallDevToolsProtocolMethod", 36},
    {"ICoreWebView2", "get_BrowserProcessId", 37},
    {"ICoreWebView2", "get_CanGoBack", 38},
    {"ICoreWebView2", "get_CanGoForward", 39},
    {"ICoreWebView2", "GoBack", 40},
    {"ICoreWebView2", "GoForward", 41},
    {"ICoreWebView2", "GetDevToolsProtocolEventReceiver", 42},
    {"ICoreWebView2", "Stop", 43},
    {"ICoreWebView2", "add_NewWindowRequested", 44},
    {"ICoreWebView2", "remove_NewWindowRequested", 45},
    {"ICoreWebView2", "add_DocumentTitleChanged", 46},
    {"ICoreWebView2", "remove_DocumentTitleChanged", 47},
    {"ICoreWebView2", "get_DocumentTitle", 48},
    {"ICoreWebView2", "AddHostObjectToScript", 49},
    {"ICoreWebView2", "RemoveHostObjectFromScript", 50},
    {"ICoreWebView2", "OpenDevToolsWindow", 51},
    {"ICoreWebView2", "add_ContainsFullScreenElementChanged", 52},
    {"ICoreWebView2", "remove_ContainsFullScreenElementChanged", 53},
    {"ICoreWebView2", "get_ContainsFullScreenElement", 54},
    {"ICoreWebView2", "add_WebResourceRequested", 55},
    {"ICoreWebView2", "remove_WebResourceRequested", 56},
    {"ICoreWebView2", "AddWebResourceRequestedFilter", 57},
    {"ICoreWebView2", "RemoveWebResourceRequestedFilter", 58},
    {"ICoreWebView2", "add_WindowCloseRequested", 59},
    {"ICoreWebView2", "remove_WindowCloseRequested", 60},
    {"ICoreWebView2Settings", "get_IsScriptEnabled", 3},
    {"ICoreWebView2Settings", "put_IsScriptEnabled", 4},
    {"ICoreWebView2Settings", "get_IsWebMessageEnabled", 5},
    {"ICoreWebView2Settings", "put_IsWebMessageEnabled", 6},
    {"ICoreWebView2Settings", "get_AreDefaultScriptDialogsEnabled", 7},
    {"ICoreWebView2Settings", "put_AreDefaultScriptDialogsEnabled", 8},
    {"ICoreWebView2Settings", "get_IsStatusBarEnabled", 9},
    {"ICoreWebView2Settings", "put_IsStatusBarEnabled", 10},
    {"ICoreWebView2Settings", "get_AreDevToolsEnabled", 11},
    {"ICoreWebView2Settings", "put_AreDevToolsEnabled", 12},
    {"ICoreWebView2Settings", "get_AreDefaultContextMenusEnabled", 13},
    {"ICoreWebView2Settings", "put_AreDefaultContextMenusEnabled", 14},
    {"ICoreWebView2Settings", "get_AreHostObjectsAllowed", 15},
    {"ICoreWebView2Settings", "put_AreHostObjectsAllowed", 16},
    {"ICoreWebView2Settings", "get_IsZoomControlEnabled", 17},
    {"ICoreWebView2Settings", "put_IsZoomControlEnabled", 18},
    {"ICoreWebView2Settings", "get_IsBuiltInErrorPageEnabled", 19},
    {"ICoreWebView2Settings", "put_IsBuiltInErrorPageEnabled", 20},
    {"ICoreWebView2Settings2", "get_IsScriptEnabled", 3},
    {"ICoreWebView2Settings2", "put_IsScriptEnabled", 4},
    {"ICoreWebView2Settings2", "get_IsWebMessageEnabled", 5},
    {"ICoreWebView2Settings2", "put_IsWebMessageEnabled", 6},
    {"ICoreWebView2Settings2", "get_AreDefaultScriptDialogsEnabled", 7},
    {"ICoreWebView2Settings2", "put_AreDefaultScriptDialogsEnabled", 8},
    {"ICoreWebView2Settings2", "get_IsStatusBarEnabled", 9},
    {"ICoreWebView2Settings2", "put_IsStatusBarEnabled", 10},
    {"ICoreWebView2Settings2", "get_AreDevToolsEnabled", 11},
    {"ICoreWebView2Settings2", "put_AreDevToolsEnabled", 12},
    {"ICoreWebView2Settings2", "get_AreDefaultContextMenusEnabled", 13},
    {"ICoreWebView2Settings2", "put_AreDefaultContextMenusEnabled", 14},
    {"ICoreWebView2Settings2", "get_AreHostObjectsAllowed", 15},
    {"ICoreWebView2Settings2", "put_AreHostObjectsAllowed", 16},
    {"ICoreWebView2Settings2", "get_IsZoomControlEnabled", 17},
    {"ICoreWebView2Settings2", "put_IsZoomControlEnabled", 18},
    {"ICoreWebView2Settings2", "get_IsBuiltInErrorPageEnabled", 19},
    {"ICoreWebView2Settings2", "put_IsBuiltInErrorPageEnabled", 20},
    {"ICoreWebView2Settings2", "get_UserAgent", 21},
    {"ICoreWebView2Settings2", "put_UserAgent", 22},
    {"ICoreWebView2Settings3", "get_IsScriptEnabled", 3},
    {"ICoreWebView2Settings3", "put_IsScriptEnabled", 4},
    {"ICoreWebView2Settings3", "get_IsWebMessageEnabled", 5},
    {"ICoreWebView2Settings3", "put_IsWebMessageEnabled", 6},
    {"ICoreWebView2Settings3", "get_AreDefaultScriptDialogsEnabled", 7},
    {"ICoreWebView2Settings3", "put_AreDefaultScriptDialogsEnabled", 8},
    {"ICoreWebView2Settings3", "get_IsStatusBarEnabled", 9},
    {"ICoreWebView2Settings3", "put_IsStatusBarEnabled", 10},
    {"ICoreWebView2Settings3", "get_AreDevToolsEnabled", 11},
    {"ICoreWebView2Settings3", "put_AreDevToolsEnabled", 12},
    {"ICoreWebView2Settings3", "get_AreDefaultContextMenusEnabled", 13},
    {"ICoreWebView2Settings3", "put_AreDefaultContextMenusEnabled", 14},
    {"ICoreWebView2Settings3", "get_AreHostObjectsAllowed", 15},
    {"ICoreWebView2Settings3", "put_AreHostObjectsAllowed", 16},
    {"ICoreWebView2Settings3", "get_IsZoomControlEnabled", 17},
    {"ICoreWebView2Settings3", "put_IsZoomControlEnabled", 18},
    {"ICoreWebView2Settings3", "get_IsBuiltInErrorPageEnabled", 19},
    {"ICoreWebView2Settings3", "put_IsBuiltInErrorPageEnabled", 20},
    {"ICoreWebView2Settings3", "get_UserAgent", 21},
    {"ICoreWebView2Settings3", "put_UserAgent", 22},
    {"ICoreWebView2Settings3", "get_AreBrowserAcceleratorKeysEnabled", 23},
    {"ICoreWebView2Settings3", "put_AreBrowserAcceleratorKeysEnabled", 24},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_Source", 3},
    {"ICoreWebView2WebMessageReceivedEventArgs", "get_WebMessageAsJson", 4},
    {"ICoreWebView2WebMessageReceivedEventArgs", "TryGetWebMessageAsString", 5},
    {"ICoreWebView2WebMessageReceivedEventHandler", "Invoke", 3},
    {"ICoreWebView2WebResourceRequestedEventArgs", "get_Request", 3},
    {"ICoreWebView2WebResourceRequestedEventArgs", "get_Response", 4},
    {"ICoreWebView2WebResourceRequestedEventArgs", "put_Response", 5},
    {"ICoreWebView2WebResourceRequestedEventArgs", "GetDeferral", 6},
    {"ICoreWebView2WebResourceRequestedEventArgs", "get_ResourceContext", 7},
    {"ICoreWebView2WebResourceRequest", "get_Uri", 3},
    {"ICoreWebView2WebResourceRequest", "put_Uri", 4},
    {"ICoreWebView2WebResourceRequest", "get_Method", 5},
    {"ICoreWebView2WebResourceRequest", "put_Method", 6},
    {"ICoreWebView2WebResourceRequest", "get_Content", 7},
    {"ICoreWebView2WebResourceRequest", "put_Content", 8},
    {"ICoreWebView2WebResourceRequest", "get_Headers", 9},
    {"ICoreWebView2WebResourceResponse", "get_Content", 3},
    {"ICoreWebView2WebResourceResponse", "put_Content", 4},
    {"ICoreWebView2WebResourceResponse", "get_Headers", 5},
    {"ICoreWebView2WebResourceResponse", "get_StatusCode", 6},
    {"ICoreWebView2WebResourceResponse", "put_StatusCode", 7},
    {"ICoreWebView2WebResourceResponse", "get_ReasonPhrase", 8},
    {"ICoreWebView2WebResourceResponse", "put_ReasonPhrase", 9},
    {"ICoreWebView2WebResourceRequestedEventHandler", "Invoke", 3},
    {"ICoreWebView2NavigationStartingEventArgs", "get_Uri", 3},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsUserInitiated", 4},
    {"ICoreWebView2NavigationStartingEventArgs", "get_IsRedirected", 5},
    {"ICoreWebView2NavigationStartingEventArgs", "get_RequestHeaders", 6},
    {"ICoreWebView2NavigationStartingEventArgs", "get_Cancel", 7},
    {"ICoreWebView2NavigationStartingEventArgs", "put_Cancel", 8},
    {"ICoreWebView2NavigationStartingEventArgs", "get_NavigationId", 9},
    {"ICoreWebView2NavigationStartingEventHandler", "Invoke", 3},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_Uri", 3},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_NewWindow", 4},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_NewWindow", 5},
    {"ICoreWebView2NewWindowRequestedEventArgs", "put_Handled", 6},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_Handled", 7},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_IsUserInitiated", 8},
    {"ICoreWebView2NewWindowRequestedEventArgs", "GetDeferral", 9},
    {"ICoreWebView2NewWindowRequestedEventArgs", "get_WindowFeatures", 10},
    {"ICoreWebView2NewWindowRequestedEventHandler", "Invoke", 3},
    {"ICoreWebView2ExecuteScriptCompletedHandler", "Invoke", 3},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", "Invoke", 3},
    {"ICoreWebView2Deferral", "Complete", 3},
    {"ICoreWebView2EnvironmentOptions", "get_AdditionalBrowserArguments", 3},
    {"ICoreWebView2EnvironmentOptions", "put_AdditionalBrowserArguments", 4},
    {"ICoreWebView2EnvironmentOptions", "get_Language", 5},
    {"ICoreWebView2EnvironmentOptions", "put_Language", 6},
    {"ICoreWebView2EnvironmentOptions", "get_TargetCompatibleBrowserVersion", 7},
    {"ICoreWebView2EnvironmentOptions", "put_TargetCompatibleBrowserVersion", 8},
    {"ICoreWebView2EnvironmentOptions", "get_AllowSingleSignOnUsingOSPrimaryAccount", 9},
    {"ICoreWebView2EnvironmentOptions", "put_AllowSingleSignOnUsingOSPrimaryAccount", 10},
};

// The expected identity of an interface. QueryInterface picks an interface by its IID alone, so a
// wrong digit in a declaration is not seen by the compiler and only shows at run time, as an
// interface that is refused or not recognised.
struct FactIid {
    // The same spelling as in kFactSlots, since both tables are resolved through declared().
    std::string_view interface_name;
    // Kept in the exact form StringFromGUID2 writes: wide characters, braces around it, hyphens
    // between the groups and upper-case hex digits. The comparison is by text, so the right IID in
    // lower case or without braces would still fail.
    std::wstring_view iid;
};

// One row for each interface named in kFactSlots, 23 in both tables. A derived interface has an
// IID unrelated to its parent's: ICoreWebView2Controller2 extends the table of
// ICoreWebView2Controller, but a caller must ask for it by its own IID. A new interface needs its
// rows here and in kFactSlots as well as its declaration, or the size checks fail.
constexpr FactIid kFactIids[] = {
    {"ICoreWebView2Environment", L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler", L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler", L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
    {"ICoreWebView2Controller", L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
    {"ICoreWebView2Controller2", L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
    {"ICoreWebView2", L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
    {"ICoreWebView2Settings", L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
    {"ICoreWebView2Settings2", L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
    {"ICoreWebView2Settings3", L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
    {"ICoreWebView2WebMessageReceivedEventArgs", L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
    {"ICoreWebView2WebMessageReceivedEventHandler", L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
    {"ICoreWebView2WebResourceRequestedEventArgs", L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
    {"ICoreWebView2WebResourceRequest", L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
    {"ICoreWebView2WebResourceResponse", L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
    {"ICoreWebView2WebResourceRequestedEventHandler", L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
    {"ICoreWebView2NavigationStartingEventArgs", L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
    {"ICoreWebView2NavigationStartingEventHandler", L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
    {"ICoreWebView2NewWindowRequestedEventArgs", L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
    {"ICoreWebView2NewWindowRequestedEventHandler", L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
    {"ICoreWebView2ExecuteScriptCompletedHandler", L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler", L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
    {"ICoreWebView2Deferral", L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
    {"ICoreWebView2EnvironmentOptions", L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
};

// Finds a declaration by name with a linear search and returns a pointer to the element inside
// kDeclaredInterfaces, so nothing is copied and the caller owns nothing. An unknown name gives
// nullptr, which both callers assert against before they use the pointer. If a name were declared
// twice, only the first declaration would be found.
const DeclaredInterface* declared(std::string_view name) {
    // The projection makes find compare the name member of each element with the text, so no
    // lambda is needed.
    const auto found = std::ranges::find(kDeclaredInterfaces, name, &DeclaredInterface::name);
    // The end position has to be ruled out first, since it refers to no element and must not be
    // dereferenced.
    return found == std::end(kDeclaredInterfaces) ? nullptr : &*found;
}

}  // namespace

// Goes from the facts to the declarations: each row must find its interface, then its method, then
// the same slot number. This direction cannot notice a declared method that the facts lack; the
// slot counts in the next test cover that.
TEST(WebView2Interfaces, EverySlotOfTheFactsIsDeclaredWhereTheFactsPutIt) {
    for (const FactSlot& fact : kFactSlots) {
        // Names the row in each failure reported during this pass, for example
        // ICoreWebView2Settings2::get_UserAgent; without it the message would show only two slot
        // numbers. The views are turned into strings because they cannot be joined with +.
        SCOPED_TRACE(std::string(fact.interface_name) + "::" + std::string(fact.method));
        const DeclaredInterface* iface = declared(fact.interface_name);
        // A failed ASSERT leaves the whole test function, not just this pass of the loop, so the
        // first missing interface hides the results of the rows after it. It has to stop here
        // because the next step reads through the pointer.
        ASSERT_NE(iface, nullptr);
        // The method is searched by name instead of being read at index slot - 3. A method that
        // was moved is then reported with its actual and expected slot, and is not mistaken for
        // one that is missing.
        const auto slot = std::ranges::find(iface->slots, fact.method, &DeclaredSlot::method);
        // Separates a method that is not declared at all from one in the wrong place, and keeps
        // the end iterator from being read below.
        ASSERT_NE(slot, iface->slots.end());
        // EXPECT lets the loop go on, so the pattern of failures shows the cause. One method
        // inserted at slot 5 puts every later method of that interface one slot too high, and the
        // first failing row marks where the shift begins.
        EXPECT_EQ(slot->slot, fact.slot);
    }
}

// Closes the gap left by the test above. There each method of the facts was found by name; if the
// number of declared methods is also the same, none can be left over. For ICoreWebView2 that means
// 58 methods, slots 3 to 60, and a table of 61 slots.
TEST(WebView2Interfaces, NoInterfaceDeclaresSlotsTheFactsDoNotHave) {
    // Number of fact rows for each interface. The keys are views of the string literals in
    // kFactSlots, which live as long as the program, so the map needs no copies of the names.
    std::map<std::string_view, std::size_t> rows;
    // A name seen for the first time is inserted with a count of zero and then raised to one, so
    // no separate set-up is needed.
    for (const FactSlot& fact : kFactSlots) ++rows[fact.interface_name];
    // Catches an interface that is declared without any rows in the facts, or the other way round.
    // It must come before the loop, because rows[...] below inserts an entry for an unknown name
    // and would change the size being compared.
    ASSERT_EQ(rows.size(), std::size(kDeclaredInterfaces));
    for (const DeclaredInterface& iface : kDeclaredInterfaces) {
        // Both checks below compare bare numbers, so the interface has to be named for a failure
        // to be of use.
        SCOPED_TRACE(std::string(iface.name));
        // IUnknown's three slots, then exactly the methods of the facts' table, each in one slot.
        EXPECT_EQ(iface.slot_count, 3 + rows[iface.name]);
        // Checked apart from slot_count because slots holds only the named methods, without
        // IUnknown's three: ICoreWebView2Deferral has one entry here and a slot_count of 4. A
        // declared name that the facts lack counts as zero rows, so it fails here as soon as it
        // lists a method.
        EXPECT_EQ(iface.slots.size(), rows[iface.name]);
    }
}

// Turns each declared IID into text and compares it with the facts, so that a failure prints two
// readable IIDs.
TEST(WebView2Interfaces, IidsAreThoseOfTheFacts) {
    // The loop below walks the facts only, so a declared interface without an IID row would go
    // unnoticed; equal sizes rule that out as long as neither list repeats a name.
    ASSERT_EQ(std::size(kFactIids), std::size(kDeclaredInterfaces));
    for (const FactIid& fact : kFactIids) {
        SCOPED_TRACE(std::string(fact.interface_name));
        const DeclaredInterface* iface = declared(fact.interface_name);
        // Ends the test on an unknown name, since the IID is read through this pointer next.
        ASSERT_NE(iface, nullptr);
        // An IID in this form takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the
        // terminating null that makes 39, so 40 is enough.
        wchar_t text[40] = {};
        // StringFromGUID2 returns the number of characters written, the null included, or 0 when
        // the buffer is too small. Stopping on 0 avoids comparing a buffer that was not filled.
        // The size passed is in characters and not in bytes, and must follow the array's size.
        ASSERT_GT(StringFromGUID2(iface->iid, text, 40), 0);
        // The view ends at the terminating null, so the unused end of the buffer takes no part in
        // the comparison. EXPECT lets one run report each IID that differs.
        EXPECT_EQ(std::wstring_view(text), fact.iid);
    }
}
