// An S7 server on 127.0.0.1 for the tests of the S7 plug-in.
//
//   node s7testserver.js <db>:<size> [<db>:<size> ...]
//
// Serves the given data blocks, byte i of DB n holding (i * 31 + n) & 0xFF, on a free unprivileged
// port, and prints "READY <port>" once it listens. Commands on stdin, one per line, each answered
// with "OK" or "ERROR <reason>": "stop", "start", "write <db> <offset> <hex bytes>", and "reads",
// answered with "READS" and the data-block reads served since the last "reads" as <db>:<start>:<size>.
// Ends with stdin.
'use strict';

const net = require('net');
const readline = require('readline');
const snap7 = require('node-snap7');

const server = new snap7.S7Server();
const blocks = new Map();
let reads = [];

server.SetEventMask(server.evcDataRead);
server.on('event', (event) => {
    if (event.EvtCode === server.evcDataRead)
        reads.push(`${event.EvtParam2}:${event.EvtParam3}:${event.EvtParam4}`);
});

function fail(reason) {
    process.stdout.write(`ERROR ${reason}\n`);
}

for (const argument of process.argv.slice(2)) {
    const match = /^(\d+):(\d+)$/.exec(argument);
    if (!match) {
        fail(`bad block ${argument}`);
        process.exit(2);
    }
    const db = Number(match[1]);
    const size = Number(match[2]);
    const buffer = Buffer.alloc(size);
    for (let i = 0; i < size; ++i)
        buffer[i] = (i * 31 + db) & 0xff;
    if (!server.RegisterArea(server.srvAreaDB, db, buffer)) {
        fail(`cannot register DB${db}`);
        process.exit(2);
    }
    blocks.set(db, buffer);
}

function start(port) {
    if (server.SetParam(server.LocalPort, port) !== true)
        return `cannot use port ${port}`;
    return server.StartTo('127.0.0.1') === false ? `cannot listen on port ${port}` : null;
}

function write(db, offset, hex) {
    const buffer = blocks.get(db);
    const bytes = Buffer.from(hex, 'hex');
    if (!buffer || offset < 0 || offset + bytes.length > buffer.length || bytes.length * 2 !== hex.length)
        return 'bad write';
    bytes.copy(buffer, offset);
    server.SetArea(server.srvAreaDB, db, buffer);
    return null;
}

// A port the system hands out as free; the server binds it right after.
function freePort(callback) {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
        const port = probe.address().port;
        probe.close(() => callback(port));
    });
}

// Checks that the server took the port: a connection to it is accepted.
function checkListening(port, callback) {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); callback(true); });
    socket.once('error', () => callback(false));
}

freePort((port) => {
    const error = start(port);
    if (error) {
        fail(error);
        process.exit(2);
    }
    checkListening(port, (listening) => {
        if (!listening) {
            fail(`not listening on port ${port}`);
            process.exit(2);
        }
        process.stdout.write(`READY ${port}\n`);
        serveCommands(port);
    });
});

function serveCommands(port) {
    const input = readline.createInterface({ input: process.stdin });
    input.on('line', (line) => {
        const words = line.trim().split(/\s+/);
        let result = null;
        if (words[0] === 'stop')
            result = server.Stop() === false ? 'cannot stop' : null;
        else if (words[0] === 'start')
            result = start(port);
        else if (words[0] === 'reads') {
            process.stdout.write(['READS'].concat(reads).join(' ') + '\n');
            reads = [];
            return;
        } else if (words[0] === 'write' && words.length === 4)
            result = write(Number(words[1]), Number(words[2]), words[3]);
        else
            result = `unknown command ${line}`;
        if (result)
            fail(result);
        else
            process.stdout.write('OK\n');
    });
    input.on('close', () => {
        server.Stop();
        process.exit(0);
    });
}
