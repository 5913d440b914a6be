import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// A test case that loads the program's real root scene and reaches the
// panel's parts in the order the panel declares them.
TestCase {
    id: testCase

    // The panel's parts in declaration order: the visual ones are the
    // column's children, the others its resources.
    readonly property var itemNames: ["logoStrip", "ipAddr", "password", "macAddr", "fileImage", "readyButton"]
    readonly property var objectNames: ["arp", "f", "completeTimer", "jScript", "resp", "fileDialog", "update"]
    readonly property string grey: "#999999"
    readonly property string yellow: "#d9d926"
    readonly property string green: "#69c56e"
    readonly property string red: "#f73e3e"
    readonly property string defaultMac: "00:1A:2B:3C:4D:5E"
    property Item scene: null
    property var p: ({
        })

    function loadPanel() {
        Fixture.workDir();
        Fixture.clearStandinCalls();
        var component = Qt.createComponent("qrc:/main");
        verify(component.status === Component.Ready, component.errorString());
        scene = createTemporaryObject(component, testCase.parent);
        verify(scene !== null);
        var panel = scene.children[0];
        var column = panel.children[0];
        var parts = {
            "panel": panel,
            "column": column
        };
        compare(column.children.length, itemNames.length);
        compare(column.resources.length, objectNames.length);
        for (var i = 0; i < itemNames.length; ++i)
            parts[itemNames[i]] = column.children[i];
        for (var j = 0; j < objectNames.length; ++j)
            parts[objectNames[j]] = column.resources[j];
        p = parts;
        return parts;
    }

    function makeSpy(target, signalName) {
        var spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy {}", testCase);
        spy.target = target;
        spy.signalName = signalName;
        return spy;
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i));
    }

    // The field takes keys once its face has turned up.
    function waitTurnedUp(bar) {
        tryCompare(bar, "side", Flipable.Back, 5000);
    }

    function openBar(bar) {
        tryCompare(bar, "side", Flipable.Front, 5000);
        mouseClick(bar);
        verify(bar.opened);
        waitTurnedUp(bar);
    }

    // Opens a bar with a click, types the text and confirms it with Return.
    function enterText(bar, text) {
        openBar(bar);
        typeText(text);
        keyClick(Qt.Key_Return);
    }

    // As a technician corrects a field: everything in it selected and
    // deleted first, then the new text typed and confirmed.
    function replaceText(bar, text) {
        openBar(bar);
        keyClick(Qt.Key_A, Qt.ControlModifier);
        keyClick(Qt.Key_Backspace);
        compare(bar.text, "");
        typeText(text);
        keyClick(Qt.Key_Return);
    }

    function enterIp(ip) {
        enterText(p.ipAddr, ip);
    }

    // Enters the address and waits until the device's reply has been handled.
    function testAddress(ip) {
        var replies = makeSpy(p.jScript, "message");
        enterIp(ip);
        replies.wait(15000);
        return replies;
    }

    function chooseFile(path) {
        p.panel.fileChosen(Fixture.fileUrl(path));
    }

    function clickButtonBack() {
        waitTurnedUp(p.readyButton);
        mouseClick(p.readyButton);
    }

    function flashCalls() {
        return Fixture.standinCalls().filter(function(call) {
            return call.tool === "eflash.exe";
        });
    }

    function lookupCalls() {
        return Fixture.standinCalls().filter(function(call) {
            return call.tool === "arpping.exe";
        });
    }

    function requestsTo(ip, path) {
        return Fixture.requests(ip, 80).filter(function(request) {
            return path === undefined || request.path === path;
        });
    }

    // Skips the running function (or data row) where the build lists it as
    // impossible on this system, saying why.
    function skipIfExcluded() {
        var why = Fixture.exclusion(name, qtest_results.functionName, qtest_results.dataTag);
        if (why !== "")
            skip(why);
    }

    function cleanup() {
        Fixture.stopDevices();
        Fixture.clearStandinCalls();
        Fixture.removeFile("flashfile.tmp");
    }

    when: windowShown
}
