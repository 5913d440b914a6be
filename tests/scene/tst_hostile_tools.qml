import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// Lookup and flashing programs that misbehave, run through the whole panel:
// what the technician sees, that a failed run is never shown as complete,
// that no child is left running, that the payload copy is kept exactly when
// a retry needs it, and that the window goes on working afterwards.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        readonly property string image: Fixture.workDir() + "/hostile-tools.bin"
        readonly property int tenMiB: 10 * 1024 * 1024
        // A tool stuck printing without line feeds: 1 GiB or 4 s, whichever
        // ends first, then the script's "after" lines. Enough that the window
        // has to answer a key while it goes on, short enough for the suite.
        readonly property var flood: ({
                "flood": "x",
                "flood_mib": 1024,
                "flood_seconds": 4
            })

        function init() {
            skipIfExcluded();
            loadPanel();
        }

        function cleanup() {
            Fixture.unsetEnv("ARPPING_SCRIPT");
            Fixture.unsetEnv("EFLASH_SCRIPT");
            Fixture.installStandins();
            Fixture.stopDevices();
            Fixture.clearStandinCalls();
            Fixture.removeFile("flashfile.tmp");
        }

        // Breaks the tool as the row says: gone, not executable, or scripted.
        function breakTool(file, envName, how) {
            if (how === "missing")
                verify(Fixture.removeFile(file));
            else if (how === "not executable")
                verify(Fixture.setExecutable(file, false));
            else
                Fixture.setEnv(envName, JSON.stringify(how));
        }

        function repairTools() {
            Fixture.unsetEnv("ARPPING_SCRIPT");
            Fixture.unsetEnv("EFLASH_SCRIPT");
            Fixture.installStandins();
        }

        function noChildrenLeft() {
            tryVerify(function() {
                return Fixture.childProcessCount("arpping.exe") === 0 && Fixture.childProcessCount("eflash.exe") === 0;
            }, 15000, "a tool is still running");
        }

        function flashToCompletion() {
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 30000);
            verify(!Fixture.fileExists("flashfile.tmp"));
            tryCompare(p.readyButton, "labelFront", "Insert valid IP", 10000);
        }

        function flooding(script) {
            var all = {};
            [flood, script].forEach(function(part) {
                for (var key in part)
                    all[key] = part[key];
            });
            return all;
        }

        // While the tool floods its output: the whole program stays under
        // 200 MiB, and the window still draws a frame for a key, while the
        // tool is still running.
        function watchFlood(tool, ended) {
            tryVerify(function() {
                return Fixture.childProcessCount(tool) === 1;
            }, 15000, tool + " runs");
            var before = Fixture.residentMebibytes();
            var peak = before;
            keyClick(Qt.Key_Tab);
            verify(waitForRendering(p.panel, 10000), "no frame for a key");
            verify(Fixture.childProcessCount(tool) === 1, "the flood was over before the window answered");
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            var start = Date.now();
            while (!ended() && Date.now() - start < 60000) {
                peak = Math.max(peak, Fixture.residentMebibytes());
                if (!Fixture.sanitized())
                    verify(peak < 200, "the program holds " + Math.round(peak) + " MiB, " + Math.round(before) + " MiB before the flood");
                Fixture.runEventLoop(50);
            }
            verify(peak > 0, "resident memory unknown");
        }

        function bytewise(text) {
            return {
                "chunks": text.split(""),
                "delay_ms": 2
            };
        }

        function test_lookup_program_data() {
            var reply = "Reply " + Fixture.address(42, 1) + " " + defaultMac + "\r\n";
            var lost = {
                "label": "MAC Address",
                "color": grey,
                "mac": false
            };
            var rows = [
                ["missing", "missing", lost],
                ["not executable", "not executable", lost],
                ["crash in the middle of a line", {"chunks": ["Reply " + Fixture.address(42, 1) + " 00:1A"], "crash": true}, lost],
                ["non-zero exit without a message", {"exit": 1}, lost],
                ["no response inside other words", {"lines": ["xNo responsex\r\n"], "exit": 1}, lost],
                // The first random line decides: fewer than three fields read
                // as no MAC, more as a MAC that does not match.
                ["garbage where the MAC belongs", {"lines": ["Reply " + Fixture.address(42, 6) + " zz:zz\r\n"]}, {"label": "Invalid MAC", "color": red, "mac": false}],
                ["10 MiB of random bytes", {"random_bytes": tenMiB}, {"label": ["MAC Address", "Invalid MAC"], "color": [grey, red], "mac": false}],
                ["10 MiB line without a line feed", {"long_line": tenMiB}, lost],
                ["line split at every byte", bytewise(reply), {"label": defaultMac, "color": green, "mac": true}],
                ["CR LF line end", {"lines": [reply]}, {"label": defaultMac, "color": green, "mac": true}],
                ["answer, then a non-zero exit", {"lines": [reply], "exit": 3}, {"label": defaultMac, "color": green, "mac": true}],
                // What follows the last line feed is the last line.
                ["MAC without a line feed", {"lines": ["Reply " + Fixture.address(42, 12) + " " + defaultMac]}, {"label": defaultMac, "color": green, "mac": true}],
                // Slow enough to end after the device's reply, so that only
                // the end of the lookup can check the MAC.
                ["MAC without a line feed, in pieces, ending after the reply", {"chunks": ["Reply " + Fixture.address(42, 13) + " ", "00:1A:2B:", "3C:4D:5E"], "delay_ms": 1800}, {"label": defaultMac, "color": green, "mac": true}],
                ["garbage without a line feed", {"lines": ["Reply " + Fixture.address(42, 14) + " zz:zz"], "exit": 1}, {"label": "Invalid MAC", "color": red, "mac": false}],
                // The endless line is dropped: the next line is the first.
                ["flood without line feeds, then the MAC", flooding({"after": ["\r\n" + "Reply " + Fixture.address(42, 15) + " " + defaultMac + "\r\n"]}), {"label": defaultMac, "color": green, "mac": true}]
            ];
            return rows.map(function(row, i) {
                return {
                    "tag": row[0],
                    "tool": row[1],
                    "expected": row[2],
                    "ip": Fixture.address(42, 1 + i)
                };
            });
        }

        // The lookup's outcome once it has ended and the device's reply is
        // handled; then a MAC typed by hand (where none was read) and a flash.
        function test_lookup_program(data) {
            verify(Fixture.startDevice(data.ip, 80, {
                "family": "POE",
                "revision": "A"
            }));
            breakTool("arpping.exe", "ARPPING_SCRIPT", data.tool);
            var replies = makeSpy(p.jScript, "message");
            enterIp(data.ip);
            if (data.tool.flood)
                watchFlood("arpping.exe", function() {
                    return !p.arp.gettingMac;
                });
            tryCompare(p.arp, "gettingMac", false, 30000);
            tryCompare(replies, "count", 1, 30000);

            var labels = [].concat(data.expected.label);
            var colors = [].concat(data.expected.color);
            var shown = labels.indexOf(p.macAddr.label);
            verify(shown >= 0, "MAC bar shows " + p.macAddr.label);
            compare(String(p.macAddr.frontColor), colors[shown]);
            compare(p.readyButton.mac, data.expected.mac);
            compare(p.readyButton.ip, true);
            compare(p.readyButton.labelFront, data.expected.mac ? "Drag and drop valid file" : "Insert valid MAC");
            noChildrenLeft();
            verify(!Fixture.fileExists("flashfile.tmp"));

            repairTools();
            if (!data.expected.mac) {
                // Whatever the lookup left in the field goes first.
                replaceText(p.macAddr, defaultMac);
                compare(p.readyButton.mac, true);
            }
            Fixture.writeImage(image, 1000, "QRVB");
            chooseFile(image);
            verify(Fixture.fileExists("flashfile.tmp"));
            flashToCompletion();
            noChildrenLeft();
        }

        function test_flashing_program_data() {
            var failed = "Error during flash, try again.";
            var rows = [
                ["missing", "missing", failed],
                ["not executable", "not executable", failed],
                ["crash after some progress", {"progress": [10, 40], "crash": true}, failed, ["10%", "40%"]],
                ["non-zero exit without a message", {"exit": 1}, failed],
                ["ERROR inside other words", {"lines": ["Verify: NOERRORS\r\n"], "progress": [100]}, failed],
                ["lower-case error is no error", {"lines": ["no errors\r\n"], "progress": [100]}, "Complete"],
                ["10 MiB of random bytes, then a failure exit", {"random_bytes": tenMiB, "exit": 1}, failed],
                ["10 MiB of random bytes, then a clean exit", {"random_bytes": tenMiB}, "Complete"],
                ["10 MiB line without a line feed", {"progress": [20], "long_line": tenMiB}, "Complete", ["20%"]],
                ["lines split at every byte", bytewise("Writing flash: Complete: 50%\r\nWriting flash: Complete: 100%\r\n"), "Complete", ["50%", "100%"]],
                ["CR LF line ends", {"progress": [50, 100]}, "Complete", ["50%", "100%"]],
                ["progress over 100 and negative", {"progress": [-5, 150, 100]}, "Complete", ["-5%", "150%", "100%"]],
                ["progress over 100, then a crash", {"progress": [250], "crash": true}, failed, ["250%"]],
                // What follows the last line feed is the last line: read
                // before the end is judged.
                ["failure without a line feed, then a clean exit", {"lines": ["Writing flash: Complete: 50%\r\n", "ERROR: verify failed"]}, failed, ["50%"]],
                ["failure without a line feed, in pieces", {"chunks": ["Writing flash: Complete: 100%\r\n", "ERR", "OR: verify", " failed"], "delay_ms": 100}, failed, ["100%"]],
                ["last progress without a line feed", {"lines": ["Writing flash: Complete: 50%\r\n", "Writing flash: Complete: 100%"]}, "Complete", ["50%", "100%"]],
                ["last progress without a line feed, in pieces", {"chunks": ["Writing flash: Complete: 50%\r\nWriting flash: Comp", "lete: 10", "0%"], "delay_ms": 100}, "Complete", ["50%", "100%"]],
                ["flood without line feeds, then progress", flooding({"progress": [20], "after": ["\r\nWriting flash: Complete: 100%\r\n"]}), "Complete", ["20%", "100%"]],
                // A failure inside the endless line fails the run, whatever
                // follows it.
                ["flood without line feeds after an ERROR", flooding({"chunks": ["Writing flash: Complete: 20%\r\n", "ERROR: verify failed, retrying "], "after": ["\r\nWriting flash: Complete: 100%\r\n"]}), failed, ["20%", "100%"]]
            ];
            return rows.map(function(row, i) {
                return {
                    "tag": row[0],
                    "tool": row[1],
                    "outcome": row[2],
                    "captions": row[3],
                    "ip": Fixture.address(42, 21 + i)
                };
            });
        }

        function test_flashing_program(data) {
            verify(Fixture.startDevice(data.ip, 80, {
                "family": "POE",
                "revision": "A"
            }));
            var payloadMd5 = Fixture.writeImage(image, 3000, "QRVB");
            testAddress(data.ip);
            chooseFile(image);
            compare(p.readyButton.labelBack, "Click here to flash file");
            compare(Fixture.fileMd5("flashfile.tmp"), payloadMd5);
            breakTool("eflash.exe", "EFLASH_SCRIPT", data.tool);

            var complete = makeSpy(p.readyButton, "completeChanged");
            var captions = [];
            var fills = [];
            var record = function() {
                captions.push(p.readyButton.labelFront);
                fills.push(p.readyButton.progress);
            };
            p.f.progressChanged.connect(record);
            clickButtonBack();
            if (data.tool.flood)
                watchFlood("eflash.exe", function() {
                    return p.readyButton.labelBack === data.outcome;
                });
            tryCompare(p.readyButton, "labelBack", data.outcome, 60000);
            p.f.progressChanged.disconnect(record);
            noChildrenLeft();

            var failed = data.outcome !== "Complete";
            if (data.captions)
                compare(captions, data.captions);
            fills.forEach(function(fill) {
                verify(fill >= 0 && fill <= 1, "progress bar filled " + fill);
            });
            if (failed) {
                compare(complete.count, 0, "a failed run was shown as complete");
                compare(Fixture.fileMd5("flashfile.tmp"), payloadMd5);
                compare([p.readyButton.ip, p.readyButton.mac, p.readyButton.bin], [true, true, true]);
                compare(p.f.waserror, false);
                tryCompare(p.readyButton, "opened", false, 10000);
                // The same device and file take a retry with a working tool.
                repairTools();
                chooseFile(image);
                flashToCompletion();
            } else {
                verify(!Fixture.fileExists("flashfile.tmp"));
                tryCompare(p.readyButton, "labelFront", "Insert valid IP", 10000);
                // The window takes the next device.
                repairTools();
                testAddress(data.ip);
                compare(p.readyButton.ip, true);
            }
            noChildrenLeft();
        }

        name: "HostileTools"
    }
}
