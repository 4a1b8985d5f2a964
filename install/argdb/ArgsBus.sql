-- Argument catalogue of the bus units and input/output units: every device value that their
-- formulas may name, and per kind of value the table of its states. IDs beginning with "8" are
-- numeric states (measured values 0-255).
CREATE TABLE Root (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Denotation TEXT NOT NULL,
  Description TEXT,
  TypeNum INTEGER NOT NULL,
  BusMin INTEGER NOT NULL,
  BusMax INTEGER NOT NULL,
  AddrMin INTEGER NOT NULL,
  AddrMax INTEGER NOT NULL,
  StatesTable TEXT NOT NULL
);
INSERT INTO Root (Denotation, Description, TypeNum, BusMin, BusMax, AddrMin, AddrMax, StatesTable) VALUES
  ('Извещатель[,]', 'Адресный извещатель: шлейф, адрес', 1, 1, 2, 1, 127, 'StDetector'),
  ('Шлейф[]', 'Адресный шлейф блока', 2, 1, 2, 0, 0, 'StLoop'),
  ('Зона[]', 'Зона контроля', 3, 0, 0, 1, 64, 'StZone'),
  ('Вход[,]', 'Вход блока ввода-вывода: шлейф, адрес', 4, 1, 2, 129, 160, 'StInput'),
  ('Питание', 'Питание блока', 6, 0, 0, 0, 0, 'StPower');

CREATE TABLE StDetector (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StDetector VALUES
  ('001', 'Пожар', 'Извещатель в состоянии Пожар'),
  ('002', 'Неисправность', 'Неисправность извещателя'),
  ('003', 'Внимание', 'Предварительное срабатывание'),
  ('004', 'Отключен', 'Извещатель отключен'),
  ('801', 'Запыленность', 'Запыленность дымовой камеры, %'),
  ('802', 'Температура', 'Температура, °C');

CREATE TABLE StLoop (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StLoop VALUES
  ('001', 'Обрыв', 'Обрыв линии шлейфа'),
  ('002', 'КЗ', 'Короткое замыкание шлейфа'),
  ('003', 'ДвойнойАдрес', 'Два устройства с одним адресом');

CREATE TABLE StZone (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StZone VALUES
  ('001', 'Пожар', 'Пожар в зоне'),
  ('002', 'Внимание', 'Внимание в зоне'),
  ('003', 'Неисправность', 'Неисправность в зоне'),
  ('004', 'Норма', 'Зона в норме');

CREATE TABLE StInput (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StInput VALUES
  ('001', 'Сработка', 'Вход сработал'),
  ('002', 'Норма', 'Вход в норме'),
  ('003', 'Обрыв', 'Обрыв линии входа'),
  ('004', 'КЗ', 'Короткое замыкание линии входа');

CREATE TABLE StPower (ID TEXT PRIMARY KEY, Denotation TEXT NOT NULL, Description TEXT);
INSERT INTO StPower VALUES
  ('001', 'Норма', 'Питание в норме'),
  ('002', 'Авария', 'Авария основного питания'),
  ('003', 'Резерв', 'Работа от резервного источника'),
  ('801', 'Напряжение', 'Напряжение питания, 0.1 В');
