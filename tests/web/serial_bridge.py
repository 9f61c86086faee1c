"""The far end of the stand-in serial port (serial_standin.js): a WebSocket
server on 127.0.0.1 that relays the page's bytes to a pseudo-terminal (the
device orba-sim serves) and the device's bytes back, and records the DTR
changes the page asks for (a pseudo-terminal has no DTR line)."""
import asyncio
import json
import os
import termios
import threading
import time
import tty

import websockets


def write_all(fd, data):
    """Writes every byte to a non-blocking descriptor, waiting while it is full."""
    view = memoryview(data)
    deadline = time.monotonic() + 5
    while view:
        try:
            view = view[os.write(fd, view):]
        except BlockingIOError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.001)


class SerialBridge:
    def __init__(self, device):
        self.device = device
        self.dtr_changes = []      # (monotonic time, active)
        self.drop_after = None     # close the socket after this many bytes from the page
        self.received = 0
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        if not self.ready.wait(10):
            raise RuntimeError("the WebSocket bridge did not start")

    def _run(self):
        asyncio.set_event_loop(self.loop)
        self.server = self.loop.run_until_complete(
            websockets.serve(self._serve, "127.0.0.1", 0, max_size=None))
        self.port = self.server.sockets[0].getsockname()[1]
        self.ready.set()
        self.loop.run_forever()

    async def _serve(self, socket, _path=None):
        fd = os.open(self.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(fd)
        attributes = termios.tcgetattr(fd)
        termios.tcsetattr(fd, termios.TCSANOW, attributes)
        queue = asyncio.Queue()
        self.loop.add_reader(fd, lambda: queue.put_nowait(os.read(fd, 4096)))

        async def device_to_page():
            while True:
                await socket.send(await queue.get())

        sender = asyncio.ensure_future(device_to_page())
        try:
            async for message in socket:
                if isinstance(message, str):
                    self.dtr_changes.append((time.monotonic(), json.loads(message)["dtr"]))
                    continue
                self.received += len(message)
                if self.drop_after is not None and self.received >= self.drop_after:
                    await socket.close()  # the adapter pulled out
                    break
                write_all(fd, message)
        except websockets.ConnectionClosed:
            pass
        finally:
            sender.cancel()
            self.loop.remove_reader(fd)
            os.close(fd)

    def close(self):
        async def stop():
            self.server.close()
            await self.server.wait_closed()
        asyncio.run_coroutine_threadsafe(stop(), self.loop).result(10)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(10)
        self.loop.close()
