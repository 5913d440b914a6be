import QtQuick 2.0
import QtTest 1.2
import "qrc:/content"

Item {
    id: root
    width: 320
    height: 550

    Component {
        id: buttonComponent
        ButtonDelegate {
            labelBack: "Click here to flash file"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // Makes the second error(t) call about a second after the first.
    Timer {
        id: secondError
        interval: 1000
        onTriggered: testCase.secondErrorCall()
    }

    // Started together with the second error(t) call, shorter than the
    // button's own timer: if that timer were restarted by the second call
    // this would fire first; if not, the card has already turned back.
    Timer {
        id: probe
        interval: 1500
        onTriggered: testCase.probeFired()
    }

    TestCase {
        id: testCase
        name: "ActionButton"
        when: windowShown

        property var button: null
        property var spies: ({})
        property var events: []

        function descendants(item) {
            var all = [];
            for (var i = 0; i < item.children.length; ++i) {
                all.push(item.children[i]);
                all = all.concat(descendants(item.children[i]));
            }
            return all;
        }

        function caption(face) {
            return descendants(face).filter(function(o) {
                return o.hasOwnProperty("textFormat") && o.text !== undefined;
            }).pop();
        }

        function progressBar() {
            return findChild(button, "progressbar");
        }

        function errorTimer() {
            for (var i = 0; i < button.data.length; ++i) {
                var o = button.data[i];
                if (o.hasOwnProperty("interval") && o.hasOwnProperty("triggeredOnStart"))
                    return o;
            }
            return null;
        }

        function init() {
            button = createTemporaryObject(buttonComponent, root);
            verify(button !== null);
            spies = {};
            ["hasOpened", "buttonClicked"].forEach(function(name) {
                spies[name] = createTemporaryObject(spyComponent, root, { target: button, signalName: name });
            });
            events = [];
        }

        function cleanup() {
            secondError.stop();
            probe.stop();
        }

        function settle() {
            tryCompare(button.transform[0], "angle", button.flipped ? 180 : 0, 3000);
            tryCompare(button, "side", button.flipped ? Flipable.Back : Flipable.Front, 3000);
        }

        function test_startsWaiting() {
            compare(button.opened, false);
            compare(button.side, Flipable.Front);
            compare(button.noProg, false);
            compare(button.progress, 0);
            verify(Qt.colorEqual(button.frontColor, "#999999"));
            verify(Qt.colorEqual(button.backColor, "#69C56E"));
            compare(progressBar().visible, false);
            compare(errorTimer().interval, 2000);
            compare(errorTimer().running, false);
        }

        function test_frontClick_data() {
            return [
                { tag: "nothing", ip: false, mac: false, bin: false, caption: "Insert valid IP" },
                { tag: "mac and file only", ip: false, mac: true, bin: true, caption: "Insert valid IP" },
                { tag: "file only", ip: false, mac: false, bin: true, caption: "Insert valid IP" },
                { tag: "ip", ip: true, mac: false, bin: false, caption: "Insert valid MAC" },
                { tag: "ip and file", ip: true, mac: false, bin: true, caption: "Insert valid MAC" },
                { tag: "ip and mac", ip: true, mac: true, bin: false, caption: "Drag and drop valid file" },
                { tag: "all", ip: true, mac: true, bin: true, caption: "Ready" }
            ];
        }

        function test_frontClick(data) {
            button.labelFront = "Ready";
            button.ip = data.ip;
            button.mac = data.mac;
            button.bin = data.bin;
            mouseClick(button);
            compare(button.labelFront, data.caption);
            compare(caption(button.front).text, data.caption);
            compare(button.opened, false, "a front click never turns the card");
            compare(spies.buttonClicked.count, 0);
            compare(spies.hasOpened.count, 0);
            compare(button.ip, data.ip);
            compare(button.mac, data.mac);
            compare(button.bin, data.bin);
        }

        function test_backClick_data() {
            var rows = [];
            [false, true].forEach(function(complete) {
                [false, true].forEach(function(ip) {
                    [false, true].forEach(function(mac) {
                        [false, true].forEach(function(bin) {
                            rows.push({
                                tag: "complete " + complete + ", ip " + ip + ", mac " + mac + ", bin " + bin,
                                complete: complete, ip: ip, mac: mac, bin: bin,
                                starts: !complete && ip && mac && bin
                            });
                        });
                    });
                });
            });
            return rows;
        }

        function test_backClick(data) {
            button.labelFront = "Drag and drop valid file";
            button.complete = data.complete;
            button.ip = data.ip;
            button.mac = data.mac;
            button.bin = data.bin;
            button.open();
            settle();
            compare(spies.hasOpened.count, 1);

            var seen = [];
            var record = function() {
                seen.push({ opened: button.opened, label: button.labelFront, prog: button.noProg });
            };
            button.buttonClicked.connect(record);
            mouseClick(button);
            button.buttonClicked.disconnect(record);

            compare(spies.buttonClicked.count, 1);
            compare(seen.length, 1);
            compare(seen[0].opened, true, "handlers run while the card is still open");
            compare(seen[0].label, "Drag and drop valid file", "and before the caption changes");
            compare(seen[0].prog, false);
            compare(spies.hasOpened.count, 1, "no hasOpened from a click");

            var label = data.starts ? "0%" : "Drag and drop valid file";
            compare(button.labelFront, label);
            compare(button.noProg, data.starts);
            compare(progressBar().visible, data.starts);
            compare(button.opened, !data.starts);
            settle();
            compare(button.side, data.starts ? Flipable.Front : Flipable.Back);
            compare(caption(button.front).text, label);
            compare(button.complete, data.complete, "flags are left to the holder");
        }

        function test_openAndClose_data() {
            return [
                { tag: "open", steps: ["open"], opened: true, opens: 1 },
                { tag: "open on open card", steps: ["open", "open"], opened: true, opens: 1 },
                { tag: "close on closed card", steps: ["close"], opened: false, opens: 0 },
                { tag: "open, close", steps: ["open", "close"], opened: false, opens: 1 },
                { tag: "open, close, close", steps: ["open", "close", "close"], opened: false, opens: 1 },
                { tag: "open, close, open", steps: ["open", "close", "open"], opened: true, opens: 2 }
            ];
        }

        function test_openAndClose(data) {
            data.steps.forEach(function(s) {
                button[s]();
                settle();
            });
            compare(button.opened, data.opened);
            compare(button.flipped, data.opened);
            compare(button.side, data.opened ? Flipable.Back : Flipable.Front);
            compare(spies.hasOpened.count, data.opens);
        }

        function test_error_data() {
            return [
                { tag: "from the front face", openFirst: false, opens: 1 },
                { tag: "on the back face", openFirst: true, opens: 1 }
            ];
        }

        function test_error(data) {
            if (data.openFirst) {
                button.open();
                settle();
            }
            button.error("Error during flash, try again.");
            compare(button.labelBack, "Error during flash, try again.");
            verify(Qt.colorEqual(button.backColor, "#f73e3e"));
            compare(button.opened, true);
            compare(spies.hasOpened.count, data.opens);
            settle();
            compare(button.side, Flipable.Back);
            compare(caption(button.back).text, "Error during flash, try again.");
            tryCompare(button, "opened", false, 6000);
            settle();
            compare(button.side, Flipable.Front);
            verify(Qt.colorEqual(button.backColor, "#f73e3e"), "stays red until the holder recolours it");
            compare(spies.hasOpened.count, data.opens);
        }

        function secondErrorCall() {
            events.push({ what: "second", opened: button.opened });
            button.error("second");
            events.push({ what: "after second", opened: button.opened, label: button.labelBack });
            probe.start();
        }

        function probeFired() {
            events.push({ what: "probe", opened: button.opened });
        }

        function test_repeatedErrorDoesNotExtend() {
            var closes = 0;
            var onOpened = function() {
                if (!button.opened) {
                    ++closes;
                    events.push({ what: "closed", label: button.labelBack });
                }
            };
            button.openedChanged.connect(onOpened);

            button.error("first");
            secondError.start();
            tryVerify(function() { return events.some(function(e) { return e.what === "probe"; }); }, 8000);
            tryCompare(button, "opened", false, 8000);
            button.openedChanged.disconnect(onOpened);

            var what = events.map(function(e) { return e.what; });
            compare(what, ["second", "after second", "closed", "probe"],
                    "the card turns back before a timer started by the second call could");
            compare(events[0].opened, true, "still open when the second message comes");
            compare(events[1].opened, true);
            compare(events[1].label, "second");
            compare(events[2].label, "second", "the second message shows until the card turns");
            compare(closes, 1);
            compare(spies.hasOpened.count, 1);
            compare(errorTimer().running, false, "nothing left to turn the card again");
        }

        function test_progressFill_data() {
            return [
                { tag: "empty", progress: 0 },
                { tag: "quarter", progress: 0.25 },
                { tag: "half", progress: 0.5 },
                { tag: "full", progress: 1 }
            ];
        }

        // The fill is drawn by the progress bar's style; find its green and
        // grey rectangles and check what they cover.
        function test_progressFill(data) {
            button.noProg = true;
            button.progress = data.progress;
            compare(progressBar().value, data.progress);
            waitForRendering(button);
            var bar = progressBar();
            compare(bar.width, button.front.width, "covers the face");
            compare(bar.height, button.front.height);
            var rects = descendants(bar).filter(function(o) { return o.hasOwnProperty("radius"); });
            var green = rects.filter(function(r) { return Qt.colorEqual(r.color, "#69C56E"); });
            var grey = rects.filter(function(r) { return Qt.colorEqual(r.color, "#999999"); });
            compare(grey.length, 1);
            compare(green.length, 1);
            var bg = grey[0];
            verify(bg.visible);
            compare(bg.mapToItem(button.front, 0, 0).x, 0);
            compare(bg.mapToItem(button.front, 0, 0).y, 0);
            compare(bg.width, button.front.width);
            compare(bg.height, button.front.height);
            var fill = green[0];
            var shown = fill.visible && fill.width > 0;
            compare(shown, data.progress > 0, "green only with progress");
            if (shown) {
                var origin = fill.mapToItem(button.front, 0, 0);
                compare(origin.x, 0, "from the left edge");
                compare(origin.y, 0);
                fuzzyCompare(fill.width, data.progress * button.front.width, 0.5);
                compare(fill.height, button.front.height, "full height");
                verify(fill.z >= bg.z);
            }
        }

        function test_progressHidden() {
            button.progress = 0.5;
            compare(progressBar().visible, false, "progress alone does not show the bar");
            button.noProg = true;
            compare(progressBar().visible, true);
            button.noProg = false;
            compare(progressBar().visible, false);
        }
    }
}
