// Reads per second of node-snap7's own S7Client: node s7clientbench.js <port> <db> <size> <seconds>
'use strict';
const snap7 = require('node-snap7');
const [port, db, size, seconds] = process.argv.slice(2).map(Number);
const client = new snap7.S7Client();
client.SetParam(client.RemotePort, port);
if (!client.ConnectTo('127.0.0.1', 0, 2)) {
    console.log('ERROR ' + client.ErrorText(client.LastError()));
    process.exit(1);
}
const end = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
const start = process.hrtime.bigint();
let reads = 0;
while (process.hrtime.bigint() < end) {
    if (client.DBRead(db, 0, size) === false) {
        console.log('ERROR ' + client.ErrorText(client.LastError()));
        process.exit(1);
    }
    ++reads;
}
const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
console.log((reads / elapsed).toFixed(1));
client.Disconnect();
