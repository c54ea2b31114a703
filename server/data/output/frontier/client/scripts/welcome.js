events.on('join', p => p.tell('Добро пожаловать!'));
