import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// Hostile firmware files through the real panel, for an identified device
// of type "B": which are refused, that a refused file never leaves a payload
// copy and never lets a flash start, and that an accepted one flashes the
// payload that was checked.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        readonly property string dir: Fixture.workDir() + "/hostile-files"

        function init() {
            skipIfExcluded();
            loadPanel();
            Fixture.makeDir(dir);
        }

        function cleanup() {
            Fixture.stopDevices();
            Fixture.clearStandinCalls();
            Fixture.removeFile("flashfile.tmp");
            Fixture.removeFile(dir + "/x.bin");
            Fixture.removeFile(dir + "/good.bin");
        }

        // The device's test concluded as the request worker reports it, so
        // that each row needs no three-second test: the panel's own reply
        // handler identifies the device and takes the MAC the lookup read.
        // The stand-in flashing tool learns of the device from its registry.
        function identify(ip, family, revision) {
            verify(Fixture.writeText("simdevices/" + ip + ".json", JSON.stringify({
                "mac": defaultMac
            })));
            // What an accepted address leaves behind (validateIP).
            p.ipAddr.text = ip;
            p.readyButton.ipAddr = ip;
            p.macAddr.text = defaultMac;
            p.jScript.message({
                "authorized": true,
                "initfail": false,
                "mac": defaultMac,
                "type": family,
                "update": "",
                "version": revision
            });
            compare(p.readyButton.ip, true);
        }

        function expectRefused(path, invalid) {
            compare(invalid.count, 1);
            compare(p.readyButton.labelBack, "Invalid file for selected device");
            compare(p.readyButton.bin, false);
            compare(p.readyButton.file, path);
            verify(/upload-dropfile\.gif$/.test(String(p.fileImage.source)));
            verify(!Fixture.fileExists("flashfile.tmp"), "a refused file left a payload copy");
            // Whatever is clicked, no flash starts.
            mouseClick(p.readyButton);
            p.readyButton.buttonClicked();
            compare(flashCalls().length, 0, "a flash started on a refused file");
            compare(p.readyButton.labelFront, "Drag and drop valid file");
        }

        function test_file_data() {
            var rows = [
                ["empty", ""],
                ["one byte", "51"],
                ["two bytes", "5152"],
                ["three bytes", "515256"],
                ["wrong type", "00112233515256" + "41"],
                ["lower-case type", "00112233515256" + "62"],
                ["lower-case magic", "00112233717276" + "42"],
                ["all-0x00 trailer", "0011223300000000"],
                ["all-0xFF trailer", "00112233ffffffff"],
                ["type then line feed", "001122335152564 20a".replace(" ", "")],
                ["type then NUL", "0011223351525642" + "00"],
                ["trailer, then a line end", "00112233515256420d0a"],
                ["trailer in UTF-16", "5100520056004200"]
            ];
            return rows.map(function(row) {
                return {
                    "tag": row[0],
                    "hex": row[1]
                };
            });
        }

        function test_file(data) {
            identify(Fixture.address(44, 1), "POE", "A");
            var path = dir + "/x.bin";
            verify(Fixture.writeBytes(path, data.hex) || data.hex === "");
            var invalid = makeSpy(p.f, "fileInvalid");
            chooseFile(path);
            expectRefused(path, invalid);
        }

        function test_not_a_regular_file_data() {
            return [{
                "tag": "directory named x.bin"
            }, {
                "tag": "FIFO named x.bin"
            }];
        }

        // Nobody writes to the FIFO: opening it for reading would block.
        function test_not_a_regular_file(data) {
            identify(Fixture.address(44, 2), "POE", "A");
            var path = dir + "/" + data.tag.split(" ")[0] + "/x.bin";
            Fixture.makeDir(dir + "/" + data.tag.split(" ")[0]);
            if (data.tag.indexOf("directory") === 0)
                verify(Fixture.makeDir(path));
            else
                verify(Fixture.makeFifo(path));
            var invalid = makeSpy(p.f, "fileInvalid");
            chooseFile(path);
            expectRefused(path, invalid);
        }

        // The undetermined type "H" names no device; a file made for it
        // must not be taken either, even once a MAC is typed by hand.
        function test_file_for_undetermined_type() {
            identify(Fixture.address(44, 3), "unknown", "A");
            compare(p.readyButton.type, "H");
            compare(p.ipAddr.label, "Type could not be determined");
            enterText(p.macAddr, defaultMac);
            compare(p.readyButton.mac, true);
            var path = dir + "/x.bin";
            Fixture.writeImage(path, 100, "QRVH");
            var invalid = makeSpy(p.f, "fileInvalid");
            chooseFile(path);
            expectRefused(path, invalid);
        }

        // A refused file after an accepted one: the accepted payload copy is
        // gone, so nothing stale can be flashed.
        function test_refused_file_after_accepted_one() {
            identify(Fixture.address(44, 4), "POE", "A");
            Fixture.writeImage(dir + "/good.bin", 500, "QRVB");
            chooseFile(dir + "/good.bin");
            verify(Fixture.fileExists("flashfile.tmp"));
            compare(p.readyButton.labelBack, "Click here to flash file");
            Fixture.writeImage(dir + "/x.bin", 500, "QRVC");
            var invalid = makeSpy(p.f, "fileInvalid");
            chooseFile(dir + "/x.bin");
            expectRefused(dir + "/x.bin", invalid);
        }

        // A payload copy left from an earlier session cannot be flashed
        // without a file being checked now.
        function test_stale_copy_from_earlier_session() {
            verify(Fixture.writeText("flashfile.tmp", "stale payload"));
            identify(Fixture.address(44, 5), "POE", "A");
            compare(p.readyButton.bin, false);
            compare(p.readyButton.opened, false);
            compare(p.readyButton.labelFront, "Drag and drop valid file");
            mouseClick(p.readyButton);
            p.readyButton.buttonClicked();
            compare(flashCalls().length, 0);
        }

        function test_accepted_file_data() {
            return [{
                "tag": "trailer only",
                "name": "x.bin",
                "payload": 0
            }, {
                "tag": "spaces, hash, %20 and non-ASCII in the path",
                "name": "f\u00fcr #2 %20 \u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430 \u65e5\u672c.bin",
                "payload": 2000
            }, {
                "tag": "folders with spaces, dots and non-ASCII",
                "name": "Firmware \u00dcn\u00efcode \u00e4/v1.2 rel.d/clock.v2.bin",
                "payload": 1500
            }, {
                "tag": "file deleted between choice and flash",
                "name": "x.bin",
                "payload": 3000,
                "deleteAfterChoice": true
            }];
        }

        // The payload checked at the choice is the one flashed: a file
        // deleted afterwards still flashes the checked copy.
        function test_accepted_file(data) {
            var ip = Fixture.address(44, 6);
            identify(ip, "POE", "A");
            var path = dir + "/" + data.name;
            verify(Fixture.makeDir(path.substring(0, path.lastIndexOf("/"))));
            var payloadMd5 = Fixture.writeImage(path, data.payload, "QRVB");
            chooseFile(path);
            compare(p.readyButton.file, path);
            compare(p.readyButton.bin, true);
            compare(p.readyButton.labelBack, "Click here to flash file");
            compare(Fixture.fileMd5("flashfile.tmp"), payloadMd5);
            if (data.deleteAfterChoice)
                verify(Fixture.removeFile(path));
            clickButtonBack();
            tryCompare(p.readyButton, "labelBack", "Complete", 15000);
            compare(flashCalls().length, 1);
            compare(Fixture.fileMd5("simdevices/" + ip + ".received"), payloadMd5);
            verify(!Fixture.fileExists("flashfile.tmp"));
            Fixture.removeFile(path);
        }

        // A whole gibibyte (sparse): the trailer decides, the copy is whole.
        function test_one_gibibyte_file_data() {
            return [{
                "tag": "wrong type",
                "trailer": "QRVC",
                "accepted": false
            }, {
                "tag": "right type",
                "trailer": "QRVB",
                "accepted": true
            }];
        }

        function test_one_gibibyte_file(data) {
            identify(Fixture.address(44, 7), "POE", "A");
            var size = 1024 * 1024 * 1024;
            var path = dir + "/x.bin";
            verify(Fixture.makeSparse(path, size, data.trailer));
            var invalid = makeSpy(p.f, "fileInvalid");
            chooseFile(path);
            if (!data.accepted) {
                expectRefused(path, invalid);
                return;
            }
            compare(p.readyButton.bin, true);
            compare(p.readyButton.labelBack, "Click here to flash file");
            compare(Fixture.fileSize("flashfile.tmp"), size - 4);
            compare(flashCalls().length, 0);
        }

        name: "HostileFiles"
    }
}
