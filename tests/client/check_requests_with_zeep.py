#!/usr/bin/env python3
"""Reads the library's request bodies with an independent SOAP stack (zeep) against our service schema.

The bodies in tests/data/client are the exact bytes the library sends (the client tests compare them byte for
byte); zeep must accept each as the input message of its operation and give back the values the test put in."""
import pathlib
import sys

from lxml import etree
import zeep

wsdl, data_dir = sys.argv[1], pathlib.Path(sys.argv[2])
client = zeep.Client(wsdl, settings=zeep.Settings(strict=True))
binding = client.service._binding
failures = 0
for path in sorted(data_dir.glob("*.xml")):
    operation = path.stem
    envelope = etree.fromstring(path.read_bytes().rstrip(b"\n"))
    try:
        # zeep unwraps the single `request` child; a one-member request comes back as that member's value.
        request = binding.get(operation).input.deserialize(envelope)
        if operation == "Authenticate":
            assert request == "4.2.1", request
        else:
            assert request.Token == "T0K3N", request.Token
        if operation == "ConfigureMeeting":
            assert [d.Name for d in request.Drivers.Driver] == ["Ren\u00e9 M\u00fcller", "O\u0092Neil"]
            assert request.MeetingSegments.MeetingSegment[1].SegmentType == "Count"
        if operation == "SetLiveRaceResults":
            result = request.DriverRaceResults.DriverLiveRaceResult[0]
            assert result.LapTimes.double == [24.0, 21.5] and result.DriverState == "Running"
        if operation == "CreateListing":
            assert request.Title == "Heats & <Finals>"
            assert request.Notes.ListingNote[0].Text == "Line 1\r\nLine 2\x7f"
        print(f"ok {operation}")
    except Exception as error:  # report every operation, not only the first failure
        failures += 1
        print(f"FAILED {operation}: {error!r}")
sys.exit(1 if failures else 0)
